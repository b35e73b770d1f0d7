// The settings file reader: any bytes either parse or raise RegistryFileError
// naming a line of the text; what parses, written and read again, is the same
// tree, and writing that tree gives the same text again.
#include "FuzzCheck.h"
#include "platform/RegistryFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    RegistryTree tree;
    try {
        tree = parseRegistryText(bytes, QStringLiteral("fuzz.reg"));
    } catch (const RegistryFileError &e) {
        FUZZ_CHECK(e.line() >= 0 && e.line() <= bytes.count('\n') + 1, "the line is in the text");
        FUZZ_CHECK(e.systemError() == 0, "text alone never makes a system error");
        return 0;
    }
    const QByteArray written = writeRegistryText(tree);
    RegistryTree again;
    try {
        again = parseRegistryText(written, QStringLiteral("written.reg"));
    } catch (const RegistryFileError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        FUZZ_CHECK(false, "what was written parses");
    }
    FUZZ_CHECK(again == tree, "the written tree reads back the same");
    FUZZ_CHECK(writeRegistryText(again) == written, "writing is stable");
    return 0;
}
