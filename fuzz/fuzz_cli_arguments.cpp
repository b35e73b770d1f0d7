// Feeds arbitrary argument lists (the input split at NUL bytes) to the shell
// tool's option parser. Beyond not crashing: a list is either usable options or
// a usage error with a reason, never both or neither, and usable options hold
// what the tool relies on before it touches a port.

#include "CliOptions.h"
#include "FuzzCheck.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QStringList arguments;
    const char *text = reinterpret_cast<const char *>(data);
    std::size_t from = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            arguments << QString::fromUtf8(text + from, static_cast<qsizetype>(i - from));
            from = i + 1;
        }
    }
    const CliParse parse = ParseCliArguments(arguments);
    FUZZ_CHECK(parse.options.has_value() != !parse.error.isEmpty(),
               "options or a reason, exactly one");
    if (!parse.options)
        return 0;
    const CliOptions &o = *parse.options;
    FUZZ_CHECK(o.command != CliCommand::None, "usable options name a command");
    FUZZ_CHECK(!o.baud || *o.baud > 0, "a rate given is positive");
    FUZZ_CHECK(o.intervalMs > 0, "the angle interval is positive");
    for (const QString &port : o.ports)
        FUZZ_CHECK(!port.isEmpty(), "no empty port name");
    const bool rows = o.command == CliCommand::Write || o.command == CliCommand::Verify;
    FUZZ_CHECK(!rows || !o.arguments.isEmpty(), "write and verify have rows to send");
    return 0;
}
