#include "CliOptions.h"

const char kCliUsage[] =
    "usage: morvalin-cli [--port NAME]... [--baud N] [--gate] [--json] [--trace FILE] COMMAND "
    "[ARGS]\n"
    "\n"
    "commands:\n"
    "  read [-o FILE]                   read rows 00-15 (and 16-18 with --gate); print them;\n"
    "                                   -o saves them as a parameter set file\n"
    "  write [--verify] [--save] [--force] FILE | NN=VALUE...\n"
    "                                   check every value first, then write the rows in order;\n"
    "                                   --verify reads them back, --save then sends \"M\";\n"
    "                                   a file's values outside their rows' ranges only with\n"
    "                                   --force\n"
    "  verify FILE | NN=VALUE...        read the rows named and list the differences\n"
    "  save-eeprom                      \"M\": RAM to EEPROM\n"
    "  load-eeprom                      \"L\": EEPROM to RAM\n"
    "  angle [--watch] [--interval MS]  \"A\" once, or every MS ms (default 1000) until "
    "interrupted\n"
    "  ports                            each COMn link and where it leads, and the serial devices\n"
    "\n"
    "options:\n"
    "  --port NAME    COM1, any COMn, or a device path; repeat to run on several lines at once\n"
    "                 (default: the port stored by the window)\n"
    "  --baud N       line rate instead of the stored one (default 9600)\n"
    "  --gate         include the gate rows 16-18\n"
    "  --json         one JSON document per port on standard output\n"
    "  --trace FILE   write every byte sent and received to FILE (\"-\": standard error)\n"
    "  --help, --version\n"
    "\n"
    "exit status: 0 done; 1 the controller did not answer or refused, or interrupted;\n"
    "2 usage, file or value error (nothing sent); 3 the port could not be opened;\n"
    "4 verify found differences. With several ports the worst status wins.\n";

namespace
{

std::optional<int> wholeNumber(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high || text.startsWith(u'+'))
        return std::nullopt;
    return value;
}

std::optional<CliCommand> commandNamed(const QString &name)
{
    if (name == u"read")
        return CliCommand::Read;
    if (name == u"write")
        return CliCommand::Write;
    if (name == u"verify")
        return CliCommand::Verify;
    if (name == u"save-eeprom")
        return CliCommand::SaveEeprom;
    if (name == u"load-eeprom")
        return CliCommand::LoadEeprom;
    if (name == u"angle")
        return CliCommand::Angle;
    if (name == u"ports")
        return CliCommand::Ports;
    return std::nullopt;
}

} // namespace

CliParse ParseCliArguments(const QStringList &arguments)
{
    CliOptions o;
    const auto fail = [](const QString &why) { return CliParse{std::nullopt, why}; };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        const auto needs = [&](const char *what) {
            return fail(QStringLiteral("%1 needs %2").arg(arg, QLatin1String(what)));
        };

        // Options of the whole program may stand anywhere; after the command,
        // its own options and arguments.
        if (arg == u"--help" || arg == u"-h") {
            o.command = CliCommand::Help;
            return {o, {}};
        }
        if (arg == u"--version") {
            o.command = CliCommand::Version;
            return {o, {}};
        }
        if (arg == u"--port") {
            const auto v = value();
            if (!v || v->isEmpty())
                return needs("a port name");
            o.ports << *v;
        } else if (arg == u"--baud") {
            const auto v = value();
            if (!v)
                return needs("a rate");
            const auto rate = wholeNumber(*v, 1, 4000000);
            if (!rate)
                return fail(QStringLiteral("--baud: %1 is not a rate from 1 to 4000000").arg(*v));
            o.baud = rate;
        } else if (arg == u"--gate") {
            o.gate = true;
        } else if (arg == u"--json") {
            o.json = true;
        } else if (arg == u"--trace") {
            const auto v = value();
            if (!v || v->isEmpty())
                return needs("a file name");
            o.trace = *v;
        } else if (o.command == CliCommand::None) {
            const auto command = commandNamed(arg);
            if (!command)
                return fail(arg.startsWith(u'-') ? QStringLiteral("unknown option %1").arg(arg)
                                                 : QStringLiteral("unknown command %1").arg(arg));
            o.command = *command;
        } else if (o.command == CliCommand::Read && arg == u"-o") {
            const auto v = value();
            if (!v || v->isEmpty())
                return needs("a file name");
            o.outFile = *v;
        } else if (o.command == CliCommand::Write && arg == u"--verify") {
            o.verifyAfter = true;
        } else if (o.command == CliCommand::Write && arg == u"--save") {
            o.save = true;
        } else if (o.command == CliCommand::Write && arg == u"--force") {
            o.force = true;
        } else if (o.command == CliCommand::Angle && arg == u"--watch") {
            o.watch = true;
        } else if (o.command == CliCommand::Angle && arg == u"--interval") {
            const auto v = value();
            if (!v)
                return needs("milliseconds");
            const auto ms = wholeNumber(*v, 10, 3600000);
            if (!ms)
                return fail(
                    QStringLiteral("--interval: %1 is not a number of ms from 10 to 3600000")
                        .arg(*v));
            o.intervalMs = *ms;
        } else if ((o.command == CliCommand::Write || o.command == CliCommand::Verify) &&
                   (!arg.startsWith(u'-') || arg == u"-")) {
            o.arguments << arg;
        } else {
            return fail(arg.startsWith(u'-') ? QStringLiteral("unknown option %1").arg(arg)
                                             : QStringLiteral("unexpected argument %1").arg(arg));
        }
    }

    if (o.command == CliCommand::None)
        return fail(QStringLiteral("no command given"));
    if ((o.command == CliCommand::Write || o.command == CliCommand::Verify) &&
        o.arguments.isEmpty())
        return fail(QStringLiteral("%1 needs a parameter set file or NN=VALUE arguments")
                        .arg(o.command == CliCommand::Write ? u"write" : u"verify"));
    if (o.command == CliCommand::Ports && !o.ports.isEmpty())
        return fail(QStringLiteral("ports lists every port; it takes no --port"));
    return {o, {}};
}
