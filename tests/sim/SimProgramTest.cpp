// morvalin-sim as the demo runs it: a child process with its own pid, linked
// into a private config folder, stopped with SIGTERM.

#include "LocaleRun.h"
#include "PtyLine.h"
#include "TestEnv.h"
#include "Waiting.h"
#include "platform/ModeText.h"
#include "platform/NetAddress.h"
#include "platform/NetLine.h"
#include "platform/PortDevice.h"
#include "platform/PortLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <csignal>
#include <cstring>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

// Starts the simulator's binary as a separate process and judges it from outside, by its output,
// exit status, port links and answers on the line. Tests that need it running go through
// SimProcess: they take the address from its first printed line, talk to it there, then signal it
// and check its exit status. Tests of messages use runSim() instead, which sets the locale and
// gives back output, errors and status together. Links land in the fixture's config folder, and
// waiting for the first line is what makes it right to look at them.
extern char **environ;

using namespace std::chrono_literals;

#ifdef MORVALIN_SIM_BIN

namespace
{

// One running morvalin-sim; killed and reaped on destruction if a test left it.
class SimProcess
{
  public:
    // Takes the arguments by value because argv needs pointers to writable strings that live until
    // the spawn is done.
    explicit SimProcess(std::vector<std::string> args)
    {
        // Serves both as argv[0] and as the file to run; posix_spawn takes a path and does not
        // search PATH.
        args.insert(args.begin(), MORVALIN_SIM_BIN);
        std::vector<char *> argv;
        // The pointers lead into the strings of `args`, so that vector must not change between
        // here and the spawn.
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int out[2];
        // Close-on-exec keeps both pipe ends out of the child. The copy that adddup2 makes on its
        // standard output does not carry the flag, so that one survives the exec.
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        pid_t pid = -1;
        // posix_spawn returns the error number itself, which is why the message below is made from
        // `rc` and not from errno.
        const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent's write end is closed by now. If it stayed open, a child that ended without
        // printing would never give firstLine() an end of file, only its timeout.
        stdout_ = out[0];
        // A constructor that throws gets no destructor call, so the read end has to be closed by
        // hand here.
        if (rc != 0) {
            ::close(stdout_);
            throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(rc));
        }
        // Set only after a successful spawn, so the guard never holds the -1 that `pid` starts
        // with.
        child_ = ChildGuard(pid);
    }
    // This body runs before the members are destroyed: the pipe closes first, then child_ deals
    // with a process still running.
    ~SimProcess() { ::close(stdout_); }
    // A copy would close the same descriptor a second time.
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // The first line the program printed, or empty when none came in time.
    std::string firstLine(std::chrono::milliseconds timeout)
    {
        std::string line;
        // One deadline covers the whole line; a program that prints slowly does not get a fresh
        // timeout for each byte.
        const QDeadlineTimer deadline(timeout);
        while (WaitReadable(stdout_, std::chrono::milliseconds(deadline.remainingTime()))) {
            // Reading single bytes takes nothing past the newline out of the pipe.
            char c;
            if (::read(stdout_, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        // A line cut short by the timeout or an end of file counts as none, so a test never goes
        // on to open half a path.
        return {};
    }

    // The exit status once the program has ended within `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout) { return child_.waitExit(timeout); }

    void signal(int sig) { child_.signal(sig); }

  private:
    ChildGuard child_;
    int stdout_ = -1;
};

class SimProgramTest : public MorvalinTest
{
  protected:
    // The place of a port's link in the fixture's config folder, whether or not the link exists.
    QString link(const QString &name) const { return config->morvalinDir() + "/ports/" + name; }
};

TEST_F(SimProgramTest, LinksCom1ServesAndLeavesItsLinkLeadingNowhereOnSigterm)
{
    SimProcess sim({"--link-com1"});
    // Also the signal that the simulator is ready: the link is checked right after it, so it must
    // be in place before the path is printed.
    const std::string path = sim.firstLine(5s);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(QFileInfo(link("COM1")).symLinkTarget(), QString::fromStdString(path));

    {
        PtyLine line(path);
        line.send({'R', 0});
        // The answer to a read is the echoed command, the parameter's number and its value; 116 is
        // the rest angle in parameter 00.
        EXPECT_EQ(line.receive(3, 1s), (Bytes{'R', 0, 116}));
    }

    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait(5s), 0);
    // Still a link, so the name never falls back onto /dev/ttyS0, and one that
    // leads nowhere, so it never reaches the next terminal given that number.
    EXPECT_TRUE(QFileInfo(link("COM1")).isSymLink());
    // exists() follows the link while isSymLink() looks at the link itself; true there and false
    // here together mean a link whose target is gone.
    EXPECT_FALSE(QFileInfo::exists(link("COM1")));
    EXPECT_EQ(ResolvePortName("COM1"), link("COM1"));
    EXPECT_EQ(ProbePort("COM1").state, PortState::Missing);
    EXPECT_TRUE(QFileInfo(link("COM2")).isSymLink()) << "other port names stay as they were";
}

// On a fresh account the simulator makes the program's folders, private as the
// program makes them: the port links are the user's own.
TEST_F(SimProgramTest, MakesAMissingConfigFolderPrivate)
{
    // The fixture's own folder has to go completely, or the modes checked below could be the
    // fixture's and not the simulator's.
    ASSERT_TRUE(QDir(config->morvalinDir()).removeRecursively());
    SimProcess sim({"--link", "COM4"});
    const std::string path = sim.firstLine(5s);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(QFileInfo(link("COM4")).symLinkTarget(), QString::fromStdString(path));
    for (const QString &folder : {config->morvalinDir(), config->morvalinDir() + "/ports"}) {
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
        // The mask keeps the setuid, setgid and sticky bits too, so the mode must be exactly 0700;
        // 0755 or 01700 would fail.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
    }
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait(5s), 0);
}

TEST_F(SimProgramTest, LeavesALinkThatNoLongerLeadsToIt)
{
    SimProcess sim({"--link", "COM3", "--angle", "42", "--wrong-echo"});
    const std::string path = sim.firstLine(5s);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(QFileInfo(link("COM3")).symLinkTarget(), QString::fromStdString(path));
    {
        PtyLine line(path);
        line.send({'A', 'R', 0});
        EXPECT_EQ(line.receive(4, 1s), (Bytes{'?', 'S', 0, 116}))
            << "switches reach the controller";
    }
    // Someone points COM3 elsewhere while the simulator runs.
    config->linkPort("COM3", config->path() + "/adapter");
    // The other tests stop it with SIGTERM; SIGINT has to lead to the same orderly end with status
    // 0.
    sim.signal(SIGINT);
    EXPECT_EQ(sim.wait(5s), 0);
    // On leaving, the simulator may replace a link only if it still leads to its own terminal.
    // Doing so by name alone would destroy the user's new setting.
    EXPECT_EQ(QFileInfo(link("COM3")).symLinkTarget(), config->path() + "/adapter");
}

TEST_F(SimProgramTest, HangsUpAfterTheGivenNumberOfCommands)
{
    SimProcess sim({"--hang-up-after", "1"});
    const std::string path = sim.firstLine(5s);
    ASSERT_FALSE(path.empty());
    PtyLine line(path);
    line.send({'A'});
    EXPECT_EQ(line.receive(1, 1s), (Bytes{116}));
    // The count of 1 is used up by the first "A", which was still answered; the second one brings
    // the hang-up instead of an angle.
    line.send({'A'});
    EXPECT_TRUE(line.hungUp(1s));
    // Hanging up the line does not end the program: it still waits for the signal and then exits
    // with 0.
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait(5s), 0);
}

// What morvalin-cli makes of a save against the switches for a misbehaving
// EEPROM: only the answers after "M" (and after "L" with --verify-eeprom) count.
TEST_F(SimProgramTest, TheToolTellsTheSaveAsTheSimulatorsSwitchesLeaveIt)
{
    // `sim` holds the simulator's switches and `save` the tool's options; the rest is what the
    // tool must report: its exit status and the "save" and "saved" values of its JSON.
    struct Case {
        std::vector<std::string> sim;
        QStringList save;
        int status;
        const char *proof;
        bool saved;
    };
    const Case cases[] = {
        {{}, {"--save", "--verify-eeprom"}, 0, "eeprom-verified", true},
        {{}, {"--save"}, 0, "saved", true},
        {{"--hang-up-on-save"}, {"--save"}, 1, "not-confirmed", false},
        {{"--eeprom-refuses"}, {"--save"}, 0, "saved", true}, // only "L" would tell
        {{"--eeprom-refuses"}, {"--save", "--verify-eeprom"}, 1, "eeprom-refused", false},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"--link", "COM6"};
        args.insert(args.end(), c.sim.begin(), c.sim.end());
        SimProcess sim(args);
        // Waiting for the line also makes sure that the COM6 link exists before the tool looks the
        // port up.
        ASSERT_FALSE(sim.firstLine(5s).empty());
        QProcess cli;
        cli.start(QStringLiteral(MORVALIN_CLI_BIN),
                  QStringList{"--port", "COM6", "--json", "write"} + c.save + QStringList{"04=14"});
        ASSERT_TRUE(cli.waitForFinished(30000));
        const QByteArray out = cli.readAllStandardOutput();
        // Names the case and shows both of the tool's outputs when a check fails, since all cases
        // run inside one test.
        const QString what = QString::fromStdString(c.sim.empty() ? "" : c.sim[0]) + " " +
                             c.save.join(' ') + ": " + QString::fromUtf8(out) +
                             QString::fromUtf8(cli.readAllStandardError());
        EXPECT_EQ(cli.exitCode(), c.status) << what.toStdString();
        // The result is the last line printed. Without trimmed() the final newline would make
        // split() end in an empty piece, and the document would be empty.
        const QJsonObject doc = QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
        EXPECT_EQ(doc.value("save").toString(), QString::fromLatin1(c.proof)) << what.toStdString();
        EXPECT_EQ(doc.value("saved").toBool(), c.saved) << what.toStdString();
        sim.signal(SIGTERM);
        EXPECT_EQ(sim.wait(5s), 0);
    }
}

TEST_F(SimProgramTest, AWalkingBarRestsAtParameterZeroUntilSomeonePasses)
{
    SimProcess sim({"--walk", "--passages", "2"});
    const std::string path = sim.firstLine(5s);
    ASSERT_FALSE(path.empty());
    PtyLine line(path);
    line.send({'A'});
    EXPECT_EQ(line.receive(1, 1s), (Bytes{116}));
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait(5s), 0);
}

// With the pass test's values in 03 and 04 a permission drives the bar through
// a passage by itself, and the poll is not ready until it is back; --stuck
// leaves it at rest, and --late-ready answers the poll past its limit.
TEST_F(SimProgramTest, ThePassTestsValuesDriveTheBarUnlessItIsStuck)
{
    const Bytes testValues = {'S', 3, 123, 'S', 4, 117};
    {
        // The block ends this simulator and closes its line before the second one starts with
        // other switches.
        SimProcess sim({});
        PtyLine line(sim.firstLine(5s));
        line.send(testValues);
        EXPECT_EQ(line.receive(4, 1s), (Bytes{'S', 0, 'S', 0}));
        // A permission gets no answer of its own, so the next byte on the line belongs to the "B"
        // after it.
        line.send({'C', '1'});
        line.send({'B'});
        EXPECT_EQ(line.receive(1, 1s), (Bytes{'-'})) << "not ready in the middle of a passage";
        // An entry turns the bar toward parameter 01, 0.
        Bytes angle;
        // The moment the bar leaves its rest is not known here, so the angle is polled for up to 2
        // s rather than read once after a fixed sleep.
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        do {
            line.send({'A'});
            angle = line.receive(1, 1s);
        } while (angle == Bytes{116} && std::chrono::steady_clock::now() < deadline);
        // The loop also ends on a missing answer, which differs from 116 as well; this stops the
        // test before angle[0] reads an empty vector.
        ASSERT_EQ(angle.size(), 1u);
        EXPECT_LT(angle[0], 116);
        sim.signal(SIGTERM);
        EXPECT_EQ(sim.wait(5s), 0);
    }
    SimProcess sim({"--stuck", "--late-ready", "300"});
    PtyLine line(sim.firstLine(5s));
    line.send(testValues);
    EXPECT_EQ(line.receive(4, 1s), (Bytes{'S', 0, 'S', 0}));
    line.send({'C', '2'});
    line.send({'A'});
    EXPECT_EQ(line.receive(1, 1s), (Bytes{116}));
    line.send({'B'});
    // The answer is due 300 ms after the poll: nothing may come in the first 250 ms, and the wait
    // of 1 s below then catches it.
    EXPECT_TRUE(line.receive(1, 250ms).empty()) << "answered within the poll's limit";
    EXPECT_EQ(line.receive(1, 1s), (Bytes{'!'}));
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait(5s), 0);
}

TEST_F(SimProgramTest, AnswersVersionAndHelpOnTheTerminalAndExits)
{
    SimProcess version({"--version"});
    // The two literals are joined by the compiler, so MORVALIN_VERSION has to be a string literal.
    EXPECT_EQ(version.firstLine(5s), "morvalin-sim " MORVALIN_VERSION);
    EXPECT_EQ(version.wait(5s), 0);
    SimProcess help({"--help"});
    EXPECT_EQ(help.firstLine(5s), "usage: morvalin-sim [options]");
    EXPECT_EQ(help.wait(5s), 0);
}

// The simulator speaks the language the program and the shell tool would: the
// locale as Qt reads it, or --lang before it.
using SimOutput = LocaleRunOutput;

// `locale` and `more` are both NAME=value settings for the environment; `more` is for those that
// have nothing to do with language, such as XDG_CONFIG_HOME.
SimOutput runSim(const QStringList &locale, const QStringList &args, const QStringList &more = {})
{
    return RunInLocale(QStringLiteral(MORVALIN_SIM_BIN), locale + more, args);
}

// `options` go ahead of the option under test, and `russian` says which of the two languages the
// answer must be in.
struct SimLocaleCase {
    const char *name;
    QStringList locale;
    QStringList options;
    bool russian;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// SimLocaleCase.
void PrintTo(const SimLocaleCase &c, std::ostream *os)
{
    *os << c.name;
}

// SimProgramTest is a plain fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second ::testing::Test base.
class SimLanguage : public SimProgramTest, public ::testing::WithParamInterface<SimLocaleCase>
{
};

// Every option the help names, in the order it names them.
std::string optionsIn(const QString &help)
{
    QStringList found;
    // A letter or digit must follow the two dashes, so a bare "--" is not taken for an option; a
    // value after the name is left out.
    static const QRegularExpression option(QStringLiteral("--[a-z0-9][a-z0-9-]*"));
    for (auto it = option.globalMatch(help); it.hasNext();)
        found << it.next().captured();
    return found.join(u' ').toStdString();
}

TEST_P(SimLanguage, HelpAndErrorsInTheChosenLanguage)
{
    const SimLocaleCase &c = GetParam();
    const SimOutput help = runSim(c.locale, c.options + QStringList{"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, QString());
    EXPECT_EQ(help.out.section(u'\n', 0, 0), c.russian
                                                 ? QStringLiteral("вызов: morvalin-sim [ключи]")
                                                 : QStringLiteral("usage: morvalin-sim [options]"));
    // A translation that dropped or renamed an option would send a reader of
    // that language to look for something else.
    const SimOutput english = runSim({"LANG=C"}, {"--help"});
    // The names are compared as one string, so an option that is missing, repeated or moved in
    // either help fails the test.
    EXPECT_EQ(optionsIn(help.out), optionsIn(english.out));

    const SimOutput bad = runSim(c.locale, c.options + QStringList{"--baud", "fast"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, QString());
    // The whole error output is compared, so even a correct message fails if anything else is
    // printed beside it.
    EXPECT_EQ(bad.err,
              c.russian ? QStringLiteral("morvalin-sim: --baud: fast — не число от 50 до 4000000\n")
                        : QStringLiteral(
                              "morvalin-sim: --baud: fast is not a number from 50 to 4000000\n"));
}

// The cases settle which setting wins: LC_ALL over LANG, LANGUAGE over LANG, and --lang over the
// locale, written with a space or with "=". With no locale at all the answer is English.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimLanguage,
    ::testing::Values(
        SimLocaleCase{"NoLocale", {}, {}, false},
        SimLocaleCase{"English", {"LANG=en_US.UTF-8"}, {}, false},
        SimLocaleCase{"Lang", {"LANG=ru_RU.UTF-8"}, {}, true},
        SimLocaleCase{"LcAll", {"LC_ALL=ru_RU.UTF-8", "LANG=en_US.UTF-8"}, {}, true},
        SimLocaleCase{"LanguageOverLang", {"LANGUAGE=en", "LANG=ru_RU.UTF-8"}, {}, false},
        SimLocaleCase{"OptionOverLocale", {"LANG=ru_RU.UTF-8"}, {"--lang", "en"}, false},
        SimLocaleCase{"OptionOverC", {"LANG=C"}, {"--lang=ru"}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SimProgramTest, AnUnknownLanguageIsAUsageErrorInTheLocales)
{
    const SimOutput russian = runSim({"LANG=ru_RU.UTF-8"}, {"--lang", "de", "--link-com1"});
    EXPECT_EQ(russian.status, 2);
    EXPECT_EQ(russian.err, "morvalin-sim: --lang: неизвестный язык de (ru или en)\n");
    // --link-com1 is valid but stands next to a bad option, so no link to a terminal may have been
    // made.
    EXPECT_FALSE(QFileInfo(link("COM1")).symLinkTarget().contains("/dev/pts"));
    const SimOutput english = runSim({"LANG=C"}, {"--lang"});
    EXPECT_EQ(english.status, 2);
    EXPECT_EQ(english.err, "morvalin-sim: --lang needs a language: ru or en\n");
}

// The folder it could not make is named, with the reason, rather than an empty
// name.
TEST_F(SimProgramTest, APortsFolderThatCannotBeMadeIsNamed)
{
    // A plain file stands where the config folder should be. Making a folder below it fails with
    // "Not a directory" whatever the user's rights, which a folder without write permission would
    // not do for root.
    QFile blocker(config->path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const SimOutput o =
        runSim({"LANG=C"}, {"--link", "COM2"}, {"XDG_CONFIG_HOME=" + blocker.fileName()});
    // Status 1 is for a failure while running; mistakes in the options end with 2.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "morvalin-sim: cannot make the ports folder " + blocker.fileName() +
                         "/morvalin/ports: Not a directory\n");
}

struct BadArgs {
    const char *name;
    std::vector<std::string> args;
};

class SimProgramBadArgs : public SimProgramTest, public ::testing::WithParamInterface<BadArgs>
{
};

TEST_P(SimProgramBadArgs, RefusedWithoutTouchingThePorts)
{
    // QDir::System is needed to list links that lead nowhere; without it a new dangling link would
    // go unnoticed.
    const QStringList before =
        QDir(config->morvalinDir() + "/ports")
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    SimProcess sim(GetParam().args);
    EXPECT_EQ(sim.wait(5s), 2);
    EXPECT_EQ(QDir(config->morvalinDir() + "/ports")
                  .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              before);
    // "../../evil" climbs out of the ports folder and the one above it, where the listing would
    // not show a link.
    EXPECT_FALSE(QFileInfo::exists(config->path() + "/evil"));
}

// 256 is one past the largest angle a byte can hold. The last case puts a valid --link-com1 before
// the unknown option, so the options must all be checked before a link is made.
INSTANTIATE_TEST_SUITE_P(Options, SimProgramBadArgs,
                         ::testing::Values(BadArgs{"ClimbingPortName", {"--link", "../../evil"}},
                                           BadArgs{"AbsolutePortName", {"--link", "/tmp/COM1"}},
                                           BadArgs{"PortZero", {"--link", "COM0"}},
                                           BadArgs{"MissingPortName", {"--link"}},
                                           BadArgs{"LateNotANumber", {"--late", "abc"}},
                                           BadArgs{"StatusZero", {"--status", "0"}},
                                           BadArgs{"AngleTooBig", {"--angle", "256"}},
                                           BadArgs{"PassagesZero", {"--passages", "0"}},
                                           BadArgs{"PassagesMissing", {"--passages"}},
                                           BadArgs{"HeldAndWalking", {"--angle", "5", "--walk"}},
                                           BadArgs{"StuckAndWalking", {"--stuck", "--walk"}},
                                           BadArgs{"Unknown", {"--link-com1", "--bogus"}}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

#endif

// Training without hardware on a PC without pseudo-terminals (Windows): the
// simulator on a TCP port, which the program reaches as a network port, also
// through a COMn link; a connection that ends leaves it serving the next one.
TEST_F(SimProgramTest, ServesATcpPortOneConnectionAfterTheOther)
{
    // Port 0 lets the system pick a free one, so the test cannot collide with a port in use; the
    // printed line tells the real number.
    SimProcess sim({"--tcp", "127.0.0.1:0", "--link", "COM3"});
    const std::string where = sim.firstLine(5s);
    // rfind with position 0 can only match at the start, which makes this a test for the prefix.
    ASSERT_EQ(where.rfind("tcp://127.0.0.1:", 0), 0u) << where;
    EXPECT_EQ(PortLinkTarget("COM3"), QString::fromStdString(where));
    const std::optional<NetAddress> address = ParseNetAddress(where).address;
    ASSERT_TRUE(address);
    // `line` is destroyed at the end of each round, so the second round meets a simulator whose
    // first client has gone.
    for (int connection = 0; connection < 2; ++connection) {
        NetLine line;
        ASSERT_TRUE(line.Open(*address, DefaultLineDcb(9600))) << connection;
        const std::uint8_t read[] = {'R', 0};
        ASSERT_TRUE(line.WriteData(read, sizeof read));
        std::vector<int> reply;
        std::uint8_t byte = 0;
        // Ends at three bytes or at the first read that brings none; a short reply then fails the
        // comparison below instead of hanging.
        while (reply.size() < 3 && line.ReadByte(&byte, 100) == ReadResult::Received)
            reply.push_back(byte);
        EXPECT_EQ(reply, (std::vector<int>{'R', 0, 116})) << connection;
    }
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait(5s), 0);
}

TEST_F(SimProgramTest, RefusesATcpPortItCannotRead)
{
    // In turn: no port, a port above 65535, no host, and a port that is not a number.
    for (const char *bad : {"127.0.0.1", "127.0.0.1:70000", ":4001", "localhost:x"}) {
        SimProcess sim({"--tcp", bad});
        EXPECT_EQ(sim.wait(5s), 2) << bad;
    }
}
