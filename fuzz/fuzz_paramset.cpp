// Feeds arbitrary bytes to the parameter set reader. Beyond not crashing, a text
// that reads must write back into a text that reads to the same rows, and a
// refusal must always say where and why.

#include "controller/ParameterSet.h"
#include "texts/FileTexts.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const ParameterSetResult read = parseParameterSet(bytes, QStringLiteral("fuzz.mvp"));
    if (!read.ok()) {
        if (ParameterSetErrorText(read.error).isEmpty())
            std::abort();
        return 0;
    }
    const ParameterSetResult again =
        parseParameterSet(formatParameterSet(*read.set), QStringLiteral("again.mvp"));
    if (!again.ok() || again.set->values != read.set->values)
        std::abort();
    return 0;
}
