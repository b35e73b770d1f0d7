// The typed reads of the ini stand-in on a parsed tree: every value of every key
// read as a string, a float and an integer either gives a result or raises the
// registry error, whose message names the value whole; a missing value gives the
// default.
#include "FuzzCheck.h"
#include "platform/Registry.h"
#include "platform/RegistryFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

template <class Read> void readOne(const QString &name, Read read)
{
    try {
        read();
    } catch (const ERegistryException &e) {
        const QString message = QString::fromUtf8(e.what());
        FUZZ_CHECK(message.contains(ShownInMessage(name)), "the message names the value whole");
        FUZZ_CHECK(message.startsWith(QLatin1String("Invalid data type for '")) ||
                       message.startsWith(QLatin1String("Failed to get data for '")),
                   "one of the two read errors");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    RegistryTree tree;
    try {
        tree = parseRegistryText(bytes, QStringLiteral("fuzz.reg"));
    } catch (const RegistryFileError &) {
        return 0;
    }
    for (const RegKey &key : tree.keys()) {
        for (const RegValue &value : key.values) {
            readOne(value.name, [&] {
                const QString text = ReadStringIn(tree, key.path, value.name, QStringLiteral("d"));
                FUZZ_CHECK(!text.contains(QChar(0)), "a text ends at its first NUL");
            });
            readOne(value.name, [&] {
                const double number = ReadFloatIn(tree, key.path, value.name, 1.5);
                FUZZ_CHECK(std::memcmp(&number, value.data.constData(), 8) == 0,
                           "a float is its 8 bytes");
            });
            readOne(value.name, [&] { (void)ReadIntegerIn(tree, key.path, value.name, 7); });
        }
        const QString missing = QStringLiteral("\x01no such value");
        FUZZ_CHECK(tree.findValue(key.path, missing) ||
                       (ReadIntegerIn(tree, key.path, missing, 7) == 7 &&
                        ReadStringIn(tree, key.path, missing, QStringLiteral("d")) == "d"),
                   "a missing value gives the default");
    }
    return 0;
}
