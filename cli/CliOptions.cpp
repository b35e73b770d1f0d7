/*
 * Turns the arguments of the command line into one CliOptions value, or into one sentence saying
 * why they are refused, and holds the text of --help. ParseCliArguments goes through the arguments
 * once, left to right, filling the options as it goes; the command word, once found, decides which
 * further arguments are accepted. Rules that tie options to each other wait until the whole line
 * has been read. The first rule broken ends the parse, so the user sees one reason at a time. The
 * code here opens no file or port itself.
 */
#include "CliOptions.h"
#include "CliText.h"

#include "controller/Commissioning.h"
#include "controller/ParameterRows.h"

// The whole text is one source string for translation: after any change to it, a translation made
// for the old text no longer matches and the English shows until it is updated. Command names,
// limits and row lists are repeated here by hand, so a change in commandNamed or ParseCliArguments
// needs the same change here.
QString CliUsage()
{
    //: The whole of --help. Keep the command and option names, the layout in
    //: two columns and lines of at most 100 characters.
    return Cli::tr(
        "usage: morvalin-cli [--port NAME]... [--baud N] [--gate] [--json] [--trace FILE] "
        "[--lang ru|en] COMMAND [ARGS]\n"
        "       morvalin-cli --site FILE [--only NAME]... [--json] [--trace FILE] [--lang ru|en] "
        "COMMAND [ARGS]\n"
        "\n"
        "commands:\n"
        "  read [-o FILE]                   read rows 00-15 (and 16-18 with --gate); print them;\n"
        "                                   -o saves them as a parameter set file (with --site:\n"
        "                                   -o FOLDER, one file per turnstile, named after it)\n"
        "  write [--verify] [--save] [--force] FILE | NN=VALUE...\n"
        "                                   check every value first, then write the rows in "
        "order;\n"
        "                                   --verify reads them back, --save then sends \"M\";\n"
        "                                   a file's values outside their rows' ranges only with\n"
        "                                   --force\n"
        "  verify FILE | NN=VALUE...        read the rows named and list the differences\n"
        "  save-eeprom                      \"M\": RAM to EEPROM\n"
        "  load-eeprom                      \"L\": EEPROM to RAM\n"
        "  angle [--watch] [--interval MS]  \"A\" once, or every MS ms (default 1000) until "
        "interrupted\n"
        "  ports                            each COMn link and where it leads, and the serial "
        "devices\n"
        "\n"
        "commissioning (one turnstile: one --port, or --site with one --only):\n"
        "  teach ROW [--yes] [--force]      \"A\" and write the bar's angle to the angle row ROW\n"
        "                                   (00-08, 12, 14, 15), then read it back; asks first\n"
        "                                   unless --yes; an angle outside the row's range only\n"
        "                                   with --force\n"
        "  test-cycle --passes N [--period S]\n"
        "                                   the pass test: rows 03 and 04 set to 123 and 117, N\n"
        "                                   permissions \"C1\", \"C2\"... one every S seconds\n"
        "                                   (default 10), each pass measured, then \"B\" until "
        "ready\n"
        "                                   and rows 03 and 04 put back; interrupted, it still\n"
        "                                   puts them back\n"
        "  restore [--yes]                  put back rows 03 and 04 that a pass test left\n"
        "  report -o FILE.pdf|FILE.html|FILE.csv\n"
        "                                   the visit report of this turnstile: its rows, and\n"
        "                                   today's teach-ins and pass tests\n"
        "\n"
        "site commands (with --site; read, write, verify, save-eeprom, load-eeprom and angle run\n"
        "on every turnstile of the site at once):\n"
        "  check                            read each turnstile and compare it with its template;\n"
        "                                   list the differences\n"
        "  apply [--save] [--dry-run] [--force] [--report FILE]\n"
        "                                   write to each turnstile the rows that differ from its\n"
        "                                   template and read them back; --save then sends \"M\" "
        "to\n"
        "                                   each turnstile whose rows all read back as written;\n"
        "                                   --dry-run only reads and lists what would be written;\n"
        "                                   a template's values outside their rows' ranges only\n"
        "                                   with --force;\n"
        "                                   --report also writes the visit report of the apply\n"
        "  report -o FILE.pdf|FILE.html|FILE.csv\n"
        "                                   read each turnstile and write the visit report\n"
        "  turnstiles                       list the turnstiles as this program reads the site:\n"
        "                                   name, port, rate, gate, template, note; sends "
        "nothing\n"
        "\n"
        "options:\n"
        "  --port NAME    COM1, any COMn, or a device path; repeat to run on several lines at "
        "once\n"
        "                 (default: the port stored by the window)\n"
        "  --baud N       line rate instead of the stored one (default 9600)\n"
        "  --gate         include the gate rows 16-18\n"
        "  --site FILE    every turnstile of a site file (.mvsite): its ports, rates and gates;\n"
        "                 not with --port, --baud or --gate\n"
        "  --only NAME    only the turnstile of that name; repeat for several\n"
        "  --json         one JSON document per port (with --site: per turnstile) on standard "
        "output\n"
        "  --trace FILE   write every byte sent and received to FILE (\"-\": standard error)\n"
        "  --lang ru|en   the language of the messages (default: the locale's)\n"
        "  --help, --version\n"
        "\n"
        "exit status: 0 done; 1 the controller did not answer or refused, or interrupted;\n"
        "2 usage, file or value error (nothing sent); 3 the port could not be opened;\n"
        "4 differences (verify, check, apply --dry-run, a row read back other than written).\n"
        "With several ports or turnstiles the worst status wins: 2, then 3, 1, 4.\n");
}

namespace
{

// Reads a decimal number from low to high, both ends included; a failure of any kind gives
// nullopt, and the caller words the message. The base is fixed at 10, so "010" is ten, not octal
// eight, and "0x10" is refused.
std::optional<int> wholeNumber(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // toInt gives 0 for text it cannot read or that overflows an int, and 0 is a valid row number
    // for teach, so ok has to be tested besides the range. toInt would also take a plus sign:
    // without the last test, "+5" would pass as row 5.
    if (!ok || value < low || value > high || text.startsWith(u'+'))
        return std::nullopt;
    return value;
}

// The match is exact and case-sensitive: "Read" is no command. Help and Version are missing from
// the list because the parser sets them from options. A new command needs its word here, or the
// parser answers "unknown command".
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
    if (name == u"check")
        return CliCommand::Check;
    if (name == u"apply")
        return CliCommand::Apply;
    if (name == u"report")
        return CliCommand::Report;
    if (name == u"ports")
        return CliCommand::Ports;
    if (name == u"turnstiles")
        return CliCommand::Turnstiles;
    if (name == u"teach")
        return CliCommand::Teach;
    if (name == u"test-cycle")
        return CliCommand::TestCycle;
    if (name == u"restore")
        return CliCommand::Restore;
    return std::nullopt;
}

} // namespace

// Report is not among these, because with --site it may cover many turnstiles; its limit to one
// port without --site is a check of its own in ParseCliArguments.
bool OneTurnstileCommand(CliCommand command)
{
    return command == CliCommand::Teach || command == CliCommand::TestCycle ||
           command == CliCommand::Restore;
}

// The arguments must come without the program's name, since the first element is already read as
// an option or the command. The result holds either the options and an empty reason, or no options
// and a reason. Repeated --port and --only add up, a second --site is refused, and for other
// options with a value the last one wins: "--baud 9600 --baud 19200" gives 19200.
CliParse ParseCliArguments(const QStringList &arguments)
{
    CliOptions o;
    // A refusal carries no options at all, so a half-filled o never reaches the caller.
    const auto fail = [](const QString &why) { return CliParse{std::nullopt, why}; };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Refers to the option's own element, so it still names the option in a message after
        // value() has moved i on.
        const QString &arg = arguments[i];
        // Takes the next argument and moves the loop's own index past it, so that it is not read
        // again as an option or command. Call it once per option. It does not look at what it
        // takes: "--port --json" makes "--json" the port name and leaves JSON output off.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        // What an option is missing, in a whole sentence with the option's name.
        const auto needs = [&](const char *sentence) { return fail(Cli::tr(sentence).arg(arg)); };

        // Options of the whole program may stand anywhere; after the command,
        // its own options and arguments.
        if (arg == u"--help" || arg == u"-h") {
            // Returns at once, so the rest of the line is not read and the checks after the loop
            // are skipped: "teach --help" works without a row. A mistake standing before --help is
            // still reported instead.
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
                //: %1 is the option, --port
                return needs(QT_TRANSLATE_NOOP("Cli", "%1 needs a port name"));
            o.ports << *v;
        } else if (arg == u"--baud") {
            const auto v = value();
            if (!v)
                //: %1 is the option, --baud
                return needs(QT_TRANSLATE_NOOP("Cli", "%1 needs a rate"));
            const auto rate = wholeNumber(*v, 1, 4000000);
            if (!rate)
                //: %1 is what was given after --baud
                return fail(Cli::tr("--baud: %1 is not a rate from 1 to 4000000").arg(*v));
            // Stored as an optional, so the --site check below can tell that --baud was given,
            // even when its value equals the default.
            o.baud = rate;
        } else if (arg == u"--gate") {
            o.gate = true;
        } else if (arg == u"--json") {
            o.json = true;
        } else if (arg == u"--site") {
            const auto v = value();
            // An empty name has to be refused here, because from here on an empty o.site means
            // that no --site was given.
            if (!v || v->isEmpty())
                //: %1 is the option, --site
                return needs(QT_TRANSLATE_NOOP("Cli", "%1 needs a site file"));
            if (!o.site.isEmpty())
                return fail(Cli::tr("--site is given once"));
            o.site = *v;
        } else if (arg == u"--only") {
            const auto v = value();
            if (!v || v->isEmpty())
                //: %1 is the option, --only
                return needs(QT_TRANSLATE_NOOP("Cli", "%1 needs a turnstile name"));
            o.only << *v;
        } else if (arg == u"--trace") {
            const auto v = value();
            if (!v || v->isEmpty())
                //: %1 is the option, --trace or -o
                return needs(QT_TRANSLATE_NOOP("Cli", "%1 needs a file name"));
            o.trace = *v;
        } else if (o.command == CliCommand::None) {
            // The first argument that is not one of the options above has to be the command. A
            // command's own option placed before it is therefore unknown: "--save write FILE"
            // stops at --save.
            const auto command = commandNamed(arg);
            if (!command)
                return fail(arg.startsWith(u'-') ? Cli::tr("unknown option %1").arg(arg)
                                                 : Cli::tr("unknown command %1").arg(arg));
            // From now on this branch is closed, and a second command word is an ordinary
            // argument: "read write" ends in "unexpected argument write", while "write read" takes
            // "read" as a file name.
            o.command = *command;
        } else if ((o.command == CliCommand::Read || o.command == CliCommand::Report) &&
                   arg == u"-o") {
            const auto v = value();
            if (!v || v->isEmpty())
                return needs(QT_TRANSLATE_NOOP("Cli", "%1 needs a file name"));
            // Both commands share this field, but only report insists on it, in a check after the
            // loop.
            o.outFile = *v;
        } else if (o.command == CliCommand::Write && arg == u"--verify") {
            o.verifyAfter = true;
        } else if ((o.command == CliCommand::Write || o.command == CliCommand::Apply) &&
                   arg == u"--save") {
            o.save = true;
        } else if (o.command == CliCommand::Apply && arg == u"--dry-run") {
            o.dryRun = true;
        } else if (o.command == CliCommand::Apply && arg == u"--report") {
            const auto v = value();
            if (!v || v->isEmpty())
                return needs(QT_TRANSLATE_NOOP("Cli", "%1 needs a file name"));
            o.reportFile = *v;
        } else if ((o.command == CliCommand::Write || o.command == CliCommand::Apply) &&
                   arg == u"--force") {
            o.force = true;
        } else if (o.command == CliCommand::Angle && arg == u"--watch") {
            o.watch = true;
        } else if (o.command == CliCommand::Angle && arg == u"--interval") {
            const auto v = value();
            if (!v)
                //: %1 is the option, --interval
                return needs(QT_TRANSLATE_NOOP("Cli", "%1 needs milliseconds"));
            // From 10 ms up to one hour.
            const auto ms = wholeNumber(*v, 10, 3600000);
            if (!ms)
                //: %1 is what was given after --interval
                return fail(
                    Cli::tr("--interval: %1 is not a number of ms from 10 to 3600000").arg(*v));
            o.intervalMs = *ms;
        } else if (o.command == CliCommand::Teach && arg == u"--force") {
            o.force = true;
        } else if ((o.command == CliCommand::Teach || o.command == CliCommand::Restore) &&
                   arg == u"--yes") {
            o.yes = true;
        } else if (o.command == CliCommand::Teach && o.teachRow < 0 && !arg.startsWith(u'-')) {
            // Exactly two digits are wanted, as the rows are written elsewhere: "03" is row 3, "3"
            // is refused. Only the range is checked here; whether the row is an angle is asked
            // after the loop. A negative teachRow means that no row has been read yet, so in
            // "teach 03 04" the second number falls through to "unexpected argument".
            const auto row = arg.size() == 2 ? wholeNumber(arg, 0, kRowCount - 1) : std::nullopt;
            if (!row)
                //: %1 is what was given as the row
                return fail(Cli::tr("teach: %1 is not a row number 00 to 18").arg(arg));
            o.teachRow = *row;
        } else if (o.command == CliCommand::TestCycle && arg == u"--passes") {
            const auto v = value();
            // A missing value and a bad one get the same sentence. As 0 is refused here, passes ==
            // 0 after the loop can only mean that --passes was not given.
            const auto n = v ? wholeNumber(*v, 1, 1000) : std::nullopt;
            if (!n)
                return fail(Cli::tr("--passes needs a number of permissions from 1 to 1000"));
            o.passes = *n;
        } else if (o.command == CliCommand::TestCycle && arg == u"--period") {
            const auto v = value();
            const auto n = v ? wholeNumber(*v, 1, 99) : std::nullopt;
            if (!n)
                return fail(Cli::tr("--period needs whole seconds from 1 to 99"));
            o.periodSeconds = *n;
        } else if ((o.command == CliCommand::Write || o.command == CliCommand::Verify) &&
                   (!arg.startsWith(u'-') || arg == u"-")) {
            // Kept in the order given and not examined here, neither as a file nor as NN=VALUE. A
            // lone "-" is let through, but anything longer that starts with a dash is taken for an
            // option, so a file named "-x" has to be given as "./-x".
            o.arguments << arg;
        } else {
            // Options that belong to another command end here too: "read --save" is answered with
            // "unknown option --save".
            return fail(arg.startsWith(u'-') ? Cli::tr("unknown option %1").arg(arg)
                                             : Cli::tr("unexpected argument %1").arg(arg));
        }
    }

    // The checks from here on need the complete line, because options may come in any order:
    // "--only A" may stand before its --site. Their own order decides which sentence is shown when
    // several rules are broken.
    if (o.command == CliCommand::None)
        return fail(Cli::tr("no command given"));
    if ((o.command == CliCommand::Write || o.command == CliCommand::Verify) &&
        o.arguments.isEmpty())
        //: %1 is the command, write or verify
        return fail(Cli::tr("%1 needs a parameter set file or NN=VALUE arguments")
                        .arg(o.command == CliCommand::Write ? u"write" : u"verify"));
    if (o.command == CliCommand::Ports && !o.ports.isEmpty())
        return fail(Cli::tr("ports lists every port; it takes no --port"));
    if (o.command == CliCommand::Ports && !o.site.isEmpty())
        return fail(Cli::tr("ports lists every port; it takes no --site"));
    if (!o.site.isEmpty()) {
        // The site file says each turnstile's port, rate and gate.
        if (!o.ports.isEmpty() || o.baud || o.gate)
            return fail(Cli::tr("--site says the ports, rates and gates: it takes no "
                                "--port, --baud or --gate"));
    } else {
        if (!o.only.isEmpty())
            return fail(Cli::tr("--only names turnstiles of a --site"));
        // The last word in the choice below stands for whatever is neither check nor apply, so a
        // command added to this condition needs its own name there.
        if (o.command == CliCommand::Check || o.command == CliCommand::Apply ||
            o.command == CliCommand::Turnstiles)
            //: %1 is the command, check, apply or turnstiles
            return fail(Cli::tr("%1 works on a site: it needs --site")
                            .arg(o.command == CliCommand::Check   ? u"check"
                                 : o.command == CliCommand::Apply ? u"apply"
                                                                  : u"turnstiles"));
        // No --port at all passes, since the port then falls back to the stored one; only two or
        // more are refused.
        if (o.command == CliCommand::Report && o.ports.size() > 1)
            return fail(Cli::tr("report without --site is of one turnstile: one --port"));
    }
    // Has to come before the angle check, which would otherwise be asked about the negative number
    // that stands for no row.
    if (o.command == CliCommand::Teach && o.teachRow < 0)
        return fail(Cli::tr("teach needs the row to teach, 00 to 18"));
    // Row 09 is within the range accepted in the loop and is stopped here. The number is padded to
    // two digits to read as it was typed. The rows listed in the message are written by hand and
    // have to agree with IsTeachableRow.
    if (o.command == CliCommand::Teach && !IsTeachableRow(o.teachRow))
        //: %1 is the row number, e.g. 09
        return fail(Cli::tr("row %1 is not an angle: only rows 00 to 08, 12, 14 and 15 are "
                            "taught")
                        .arg(o.teachRow, 2, 10, QLatin1Char('0')));
    if (o.command == CliCommand::TestCycle && o.passes == 0)
        return fail(Cli::tr("test-cycle needs --passes N"));
    // With --site exactly one --only is required, as none would leave the whole site selected.
    // Names are counted, not compared, so the same name given twice is refused as well. Without
    // --site, no port or one port passes.
    if (OneTurnstileCommand(o.command) &&
        (o.ports.size() > 1 || (!o.site.isEmpty() && o.only.size() != 1)))
        return fail(Cli::tr("teach, test-cycle and restore work on one turnstile: one --port, "
                            "or --site with one --only"));
    // Only a missing name is caught here; the ending of the file name is not looked at.
    if (o.command == CliCommand::Report && o.outFile.isEmpty())
        return fail(Cli::tr("report needs -o FILE.pdf, FILE.html or FILE.csv"));
    return {o, {}};
}
