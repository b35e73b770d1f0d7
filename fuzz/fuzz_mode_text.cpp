// The mode definition text: any text is either refused with the record unchanged,
// or taken, after which the record is a binary line and reading the same text
// again changes nothing more.
#include "FuzzCheck.h"
#include "platform/ModeText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the record's starting pattern, the rest is the text.
    DCB dcb;
    std::memset(&dcb, data[0], sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1,
                                           static_cast<qsizetype>(size - 1));
    const DCB before = dcb;
    if (!BuildCommDCB(text, dcb)) {
        FUZZ_CHECK(std::memcmp(&before, &dcb, sizeof dcb) == 0, "a refused text changes nothing");
        return 0;
    }
    FUZZ_CHECK(dcbGet(dcb, dcbf::fBinary) == 1, "a taken text makes the line binary");
    DCB again = dcb;
    FUZZ_CHECK(BuildCommDCB(text, again), "a taken text is taken again");
    FUZZ_CHECK(std::memcmp(&again, &dcb, sizeof dcb) == 0, "reading it twice is reading it once");
    return 0;
}
