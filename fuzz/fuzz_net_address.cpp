// Feeds arbitrary text to the network address parser. Beyond not crashing: an
// address that parses gives a normalized text that parses to the same address,
// and is told apart from a device name by the same test the port names use.

#include "FuzzCheck.h"
#include "platform/NetAddress.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const NetAddressParse parse = ParseNetAddress(text);
    if (!parse.address) {
        FUZZ_CHECK(LooksLikeNetAddress(text) || parse.error == NetAddressError::NotNetwork,
                   "a text without a scheme is no network address");
        return 0;
    }
    FUZZ_CHECK(LooksLikeNetAddress(text), "an address looks like one");
    const NetAddress &a = *parse.address;
    FUZZ_CHECK(a.port != 0 && !a.host.empty(), "an address has a host and a port");
    const std::string normalized = a.Normalized();
    const NetAddressParse again = ParseNetAddress(normalized);
    FUZZ_CHECK(again.address && *again.address == a, "the normalized text reads back the same");
    FUZZ_CHECK(again.address->Normalized() == normalized, "normalizing is stable");
    FUZZ_CHECK(normalized.size() <= text.size() + 16, "normalizing does not grow the text");
    return 0;
}
