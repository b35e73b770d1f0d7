// morvalin-cli as a child process, against simulated controllers on real
// pseudo-terminals: the bytes each controller received, and the tool's exact
// output and exit status.

#include "TestEnv.h"
#include "TurnstileSim.h"
#include "Waiting.h"
#include "controller/ParameterRows.h"
#include "controller/Serialport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Readable failures: QString as its text.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

namespace
{

// One finished run of the tool. Status stays -1 unless the process ended by itself, so a crash or
// a kill can't pass for one of the exit statuses the tests expect.
struct ToolRun {
    int status = -1;
    QString out, err;
};

// Output always ends with a newline, which split() turns into an extra empty last element.
// Dropping it makes size() the number of lines: "a\nb\n" gives two, and empty text gives none.
// Blank lines further up are kept.
QStringList lines(const QString &text)
{
    QStringList l = text.split(u'\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// Each test gets a fresh fixture, so simulators, links and received bytes never carry over from
// one test to the next. Tests set up controllers first, then run the tool with run(), or with
// start() and finish() when something has to happen while it is still running.
class CliTest : public MorvalinTest
{
  protected:
    // A controller on COMn (1-based), made on first use.
    sim::TurnstileSim &controller(int n = 1, int baud = 0)
    {
        // The index isn't checked: n must be from 1 to 8, the size of sims_. The baud counts only
        // in the call that makes the simulator; later calls return the same one and ignore it, so
        // a test that needs a slow line must ask for it first.
        auto &slot = sims_[std::size_t(n - 1)];
        if (!slot) {
            slot = std::make_unique<sim::TurnstileSim>(baud);
            // The tool is a separate process and knows the simulator only through this link in the
            // test's config folder. It has to exist before the tool starts.
            config->linkPort(QStringLiteral("COM%1").arg(n),
                             QString::fromStdString(slot->slavePath()));
        }
        return *slot;
    }

    // Starts the tool and returns at once, leaving the caller to pass the process to finish(),
    // which deletes it. With a prefix the first word of the prefix becomes the program and the
    // tool's path moves into the arguments: {"setpriv", "--clear-groups"} runs setpriv
    // --clear-groups morvalin-cli ports.
    static QProcess *start(const QStringList &args, const QString &program = MORVALIN_CLI_BIN,
                           const QStringList &prefix = {})
    {
        auto *p = new QProcess;
        // The technician's language: the tool's own words (and Qt's) in Russian
        // beside the window's designed ones (CliLanguageTest has both languages).
        // The C library's own messages stay those of the C locale, whatever
        // messages this machine has installed.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("ru"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        p->setProcessEnvironment(env);
        p->setProgram(prefix.isEmpty() ? program : prefix.first());
        p->setArguments(prefix.isEmpty() ? args : prefix.mid(1) + QStringList{program} + args);
        p->start();
        p->waitForStarted(5000);
        return p;
    }

    // Waits for the end, collects both streams and deletes the process, so p must not be used
    // afterwards. A tool that hangs is killed after 20 seconds and reported as status -1, along
    // with whatever it had printed by then.
    static ToolRun finish(QProcess *p)
    {
        ToolRun r;
        if (!p->waitForFinished(20000)) {
            p->kill();
            p->waitForFinished(2000);
        }
        // exitCode() means something only after a normal exit, so a run ended by a signal is given
        // -1 instead.
        r.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        r.out = QString::fromUtf8(p->readAllStandardOutput());
        r.err = QString::fromUtf8(p->readAllStandardError());
        delete p;
        return r;
    }

    static ToolRun run(const QStringList &args) { return finish(start(args)); }

    // Ctrl+C to the tool alone. A process that has already ended has no id, and
    // kill(0, ...) would interrupt this test's whole process group, and with it
    // every test that CTest runs beside it.
    static void interrupt(QProcess *p)
    {
        // The id is read once, so the value checked is the value signalled. The assertion leaves
        // only this function: the calling test goes on to finish(), which still collects the
        // process.
        const qint64 pid = p->processId();
        ASSERT_GT(pid, 0) << "the tool is not running";
        ::kill(pid_t(pid), SIGINT);
    }

    // Slot n - 1 belongs to COMn and stays empty until controller(n) is called. The simulators are
    // held by pointer, so references handed out earlier stay valid while others are added.
    std::array<std::unique_ptr<sim::TurnstileSim>, 8> sims_;
};

std::vector<std::string> commandsOf(sim::TurnstileSim &sim)
{
    return sim.commands();
}

// Every row's standard value, as the window's "Стандарт." fills them in.
void loadStandardValues(sim::TurnstileSim &sim)
{
    // A negative standard value doesn't fit a device byte (-1 would become 255), so such a row
    // gets 7. Rows are stored under their device index, which for the gate rows isn't the row
    // number.
    for (const ParameterRowDef &row : kParameterRows)
        sim.setRam(row.deviceIndex, std::uint8_t(row.standardValue < 0 ? 7 : row.standardValue));
}

// The exact text of a plain read after loadStandardValues(): two-digit row, value and name, two
// spaces apart, for the 16 rows read without --gate. The values are written out here and not taken
// from kParameterRows, so a changed standard value or name in the table must be changed here too.
const char kStandardRead[] = "00  116  Угол инициализации\n"
                             "01  0  Угол крайнего положения (+)\n"
                             "02  240  Угол крайнего положения (-)\n"
                             "03  117  Угол включения двигателя для возврата в исх. положение (+)\n"
                             "04  123  Угол включения двигателя для возврата в исх. положение (-)\n"
                             "05  6  Угол срабатывания муфты (+)\n"
                             "06  249  Угол срабатывания муфты (-)\n"
                             "07  65  Угол перехода бол/мал скорость (+)\n"
                             "08  175  Угол перехода бол/мал скорость (-)\n"
                             "09  175  Значение низкой скорости\n"
                             "10  240  Значение высокой скорости\n"
                             "11  10  Время ожидания прохода после разрешения\n"
                             "12  120  Угол рабочего хода\n"
                             "13  0  Режим прохода\n"
                             "14  100  Угол включения двигателя после разрешения (+)\n"
                             "15  140  Угол включения двигателя после разрешения (-)\n";

TEST_F(CliTest, ReadPrintsEveryRowAndSendsEveryRead)
{
    loadStandardValues(controller());
    const ToolRun r = run({"--port", "COM1", "read"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromUtf8(kStandardRead));
    EXPECT_EQ(r.err, QString());
    // For these 16 rows the device index equals the row number. The comparison is exact in order
    // and count, so a repeated or skipped read fails as well.
    std::vector<std::string> expected;
    for (int i = 0; i < 16; ++i)
        expected.push_back("R " + std::to_string(i));
    EXPECT_THAT(commandsOf(controller()), ElementsAreArray(expected));
}

// A --baud none of the standard rates (960 typed for 9600) is said before the
// line is opened, and the read goes on at it; a standard one without a word.
TEST_F(CliTest, ABaudThatIsNotAStandardRateIsToldAndTheReadGoesOn)
{
    loadStandardValues(controller());
    // 1800 is a rate termios can set (B1800), so the line can really be configured to it. The
    // notice goes to standard error only; standard output must stay exactly that of an ordinary
    // read.
    ToolRun r = run({"--port", "COM1", "--baud", "1800", "read"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromUtf8(kStandardRead));
    EXPECT_EQ(r.err, QStringLiteral("--baud: 1800 бод — нестандартная скорость; линия всё равно "
                                    "настраивается на неё\n"));
    r = run({"--port", "COM1", "--baud", "19200", "read"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
}

// Rows 16 to 18 are the gate's and sit at device indices 18 to 20, so "row" and "index" part ways
// there: the first gate row prints as {"row":16,"index":18,"value":130}. Distinct values at the
// three indices show that each row was read from its own place.
TEST_F(CliTest, ReadWithGateReadsTheGateIndicesAsJson)
{
    sim::TurnstileSim &sim = controller();
    loadStandardValues(sim);
    sim.setRam(18, 130);
    sim.setRam(19, 131);
    sim.setRam(20, 5);
    const ToolRun r = run({"--port", "COM1", "--gate", "--json", "read"});
    EXPECT_EQ(r.status, 0);
    QString rows;
    for (int n = 0; n < kRowCount; ++n) {
        const int index = kParameterRows[n].deviceIndex;
        // The comma goes in front of each object but the first, which keeps the array free of a
        // trailing one.
        rows += QStringLiteral("%1{\"row\":%2,\"index\":%3,\"value\":%4}")
                    .arg(n ? "," : "")
                    .arg(n)
                    .arg(index)
                    .arg(sim.ram(index));
    }
    EXPECT_EQ(r.out,
              QStringLiteral("{\"port\":\"COM1\",\"device\":\"%1\",\"ok\":true,\"rows\":[%2]}\n")
                  .arg(QString::fromStdString(sim.slavePath()), rows));
    const std::vector<std::string> commands = commandsOf(sim);
    // Must stop the test when it fails, because end() - 3 below is valid only with at least three
    // commands.
    ASSERT_EQ(commands.size(), 19u);
    EXPECT_THAT(std::vector<std::string>(commands.end() - 3, commands.end()),
                ElementsAre("R 18", "R 19", "R 20"));
}

// A round trip: what read saves with -o, write must accept without --force and send back
// unchanged.
TEST_F(CliTest, ReadSavesASetThatWriteTakesBack)
{
    loadStandardValues(controller());
    QTemporaryDir files;
    const QString set = files.filePath("site.mvp");
    ASSERT_EQ(run({"--port", "COM1", "read", "-o", set}).status, 0);
    QFile file(set);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("MORVALIN-PARAMETERS 1\n"));
    // The newlines on both sides pin a whole line, so the row number is two digits and nothing
    // follows the value.
    EXPECT_THAT(text.toStdString(), HasSubstr("\n00=116\n"));
    EXPECT_THAT(text.toStdString(), HasSubstr("\n15=140\n"));

    // Forgets the 16 reads of the first run, so the count below covers the writes alone. Without
    // --verify no read may follow them.
    controller().clearReceived();
    const ToolRun w = run({"--port", "COM1", "write", set});
    EXPECT_EQ(w.status, 0) << w.err.toStdString();
    EXPECT_EQ(w.out, QString::fromUtf8(kStandardRead) +
                         QString::fromUtf8("Параметры загружены успешно!\n"));
    const std::vector<std::string> commands = commandsOf(controller());
    ASSERT_EQ(commands.size(), 16u);
    EXPECT_EQ(commands[0], "S 0 116");
    EXPECT_EQ(commands[15], "S 15 140");
}

// A file's values outside their rows' ranges are named and nothing is sent
// without --force; with it they go like any other. Typed NN=VALUE arguments go
// as typed, as an edit in the window does.
TEST_F(CliTest, WriteOfAFileWithValuesOutsideTheRangesAsksForForce)
{
    sim::TurnstileSim &sim = controller();
    QTemporaryDir files;
    const QString set = files.filePath("old.mvp");
    QFile file(set);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MORVALIN-PARAMETERS 1\n00=116\n05=200\n13=7\n");
    // Closing flushes the buffered text to disk. The tool is another process and would otherwise
    // find an empty file.
    file.close();

    const ToolRun refused = run({"--port", "COM1", "write", set});
    // Status 2 stands for a command refused before any byte is sent. The refusal covers the whole
    // file: row 00 with 116 is in range, so it isn't named, yet it isn't sent either.
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    EXPECT_THAT(refused.err.toStdString(), HasSubstr("--force"));
    EXPECT_THAT(refused.err.toStdString(), HasSubstr("05=200  [ 3...12 ]"));
    EXPECT_THAT(refused.err.toStdString(), HasSubstr("13=7  [ 0...3 ]"));
    EXPECT_THAT(refused.err.toStdString(), Not(HasSubstr("00=116")));
    EXPECT_TRUE(sim.received().empty());

    const ToolRun forced = run({"--port", "COM1", "write", "--force", set});
    EXPECT_EQ(forced.status, 0) << forced.err.toStdString();
    // Only the rows present in the file are written, and the values go out unaltered: 200 is not
    // clamped to 12.
    EXPECT_EQ(commandsOf(sim), (std::vector<std::string>{"S 0 116", "S 5 200", "S 13 7"}));

    sim.clearReceived();
    // The same 05=200 that was refused from the file goes through here without --force, because it
    // was typed.
    const ToolRun typed = run({"--port", "COM1", "write", "05=200"});
    EXPECT_EQ(typed.status, 0) << typed.err.toStdString();
    EXPECT_EQ(commandsOf(sim), (std::vector<std::string>{"S 5 200"}));
}

TEST_F(CliTest, WriteVerifySaveSendsWritesThenReadsThenM)
{
    sim::TurnstileSim &sim = controller();
    // The rows are given as 05 then 00 on purpose: the tool sorts them, so the output and the
    // bytes both start with row 00.
    const ToolRun r = run({"--port", "COM1", "write", "--verify", "--save", "05=7", "00=100"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromUtf8("00  100  Угол инициализации\n"
                                       "05  7  Угол срабатывания муфты (+)\n"
                                       "Параметры загружены успешно!\n"
                                       "Параметры зaписаны в EEPROM!\n"));
    // The tool does not wait for "M" to arrive; the controller may still be reading it.
    EXPECT_TRUE(sim.waitForCommands(5, 2s));
    // ... and the read of row 00 after it proves the line was there to carry it.
    EXPECT_TRUE(sim.waitForCommands(6, 2s));
    // Both writes come before both reads, so the check sees the final state of the RAM, and M
    // comes only after the check has passed. The trailing R 0 is the read that follows the save.
    // That makes six commands in 13 bytes.
    EXPECT_THAT(sim.received(), ElementsAre('S', 0, 100, 'S', 5, 7, 'R', 0, 'R', 5, 'M', 'R', 0));
    // Shows that M made the simulator copy its RAM into EEPROM, where the written 7 must now be
    // found.
    EXPECT_EQ(sim.eeprom(5), 7);
}

// Row 03 holds the expected 117, while row 04 holds 120 against an expected 123. Both rows are
// printed with the value read, the expected value is added only where it differs, and status 4
// tells a difference from a failed exchange (1).
TEST_F(CliTest, VerifyListsDifferences)
{
    sim::TurnstileSim &sim = controller();
    sim.setRam(3, 117);
    sim.setRam(4, 120);
    ToolRun r = run({"--port", "COM1", "verify", "03=117", "04=123"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out,
              QString::fromUtf8(
                  "03  117  Угол включения двигателя для возврата в исх. положение (+)\n"
                  "04  120  Угол включения двигателя для возврата в исх. положение (-)  ≠ 123\n"));
    EXPECT_EQ(r.err, QString::fromUtf8("Отличаются параметры: 04\n"));
    // Only the named rows are read, and verify writes nothing.
    EXPECT_THAT(commandsOf(sim), ElementsAre("R 3", "R 4"));

    r = run({"--port", "COM1", "--json", "verify", "03=117"});
    EXPECT_EQ(r.status, 0);
    // When all rows match, "differences" is still present as an empty array, and each row carries
    // "expected" and "differs" beside its value.
    EXPECT_EQ(r.out, QStringLiteral("{\"port\":\"COM1\",\"device\":\"%1\",\"ok\":true,\"rows\":[{"
                                    "\"row\":3,\"index\":3,\"value\":117,\"expected\":117,"
                                    "\"differs\":false}],\"differences\":[]}\n")
                         .arg(QString::fromStdString(sim.slavePath())));
}

// One command without row arguments: the arguments after the port, the complete raw bytes the
// controller must receive, and the exact standard output. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits or underscores.
struct OneByteCase {
    const char *name;
    QStringList args;
    std::vector<std::uint8_t> bytes;
    const char *out;
};

class CliSimpleCommand : public CliTest, public ::testing::WithParamInterface<OneByteCase>
{
};

TEST_P(CliSimpleCommand, SendsItsCommandAndSaysSo)
{
    const OneByteCase &c = GetParam();
    // Set for all the cases though only the angle command prints it. 201 is above 127, so a byte
    // read as signed would show up as a negative number.
    controller().setAngle(201);
    const ToolRun r = run(QStringList{"--port", "COM1"} + c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, QString::fromUtf8(c.out));
    EXPECT_EQ(r.err, QString());
    // The tool can exit before the simulator has taken in what it sent. Waiting for the first
    // command keeps the byte comparison from running too early.
    EXPECT_TRUE(controller().waitForCommands(1, 2s));
    EXPECT_EQ(controller().received(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliSimpleCommand,
    ::testing::Values(
        OneByteCase{"SaveEeprom", {"save-eeprom"}, {'M', 'R', 0}, "Параметры зaписаны в EEPROM!\n"},
        OneByteCase{"LoadEeprom", {"load-eeprom"}, {'L'}, "Параметры зaгружены из EEPROM в RAM!\n"},
        OneByteCase{"Angle", {"angle"}, {'A'}, "Текущий угол: 201\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// An angle of 0 is a reading like any other and must be printed as 0, not left out or taken for no
// answer.
TEST_F(CliTest, AngleAsJson)
{
    controller().setAngle(0);
    const ToolRun r = run({"--port", "COM1", "--json", "angle"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              QStringLiteral("{\"port\":\"COM1\",\"device\":\"%1\",\"ok\":true,\"angle\":0}\n")
                  .arg(QString::fromStdString(controller().slavePath())));
}

// Each exit status from a real cause.
struct FailureCase {
    const char *name;
    // Runs after COM1 is linked and before the tool starts. It injects a fault into the simulator
    // or puts a file into the temporary folder, and does nothing when the arguments alone cause
    // the failure.
    std::function<void(sim::TurnstileSim &, const QString &dir)> arrange;
    QStringList args;
    int status;
    const char *err; // the whole standard error; %1: the temporary folder
    // All the commands the controller may see, in order. An empty list asserts that the tool
    // refused before sending anything.
    std::vector<std::string> commands;
};

// Without this, a failing case would be shown as a dump of the object's raw bytes.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class CliFailure : public CliTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(CliFailure, ExitStatusAndMessage)
{
    const FailureCase &c = GetParam();
    QTemporaryDir dir;
    // The controller exists in every case, even those that send nothing. An empty command list
    // then proves a refusal and not just an unconnected port.
    sim::TurnstileSim &sim = controller();
    c.arrange(sim, dir.path());
    QStringList args = QStringList{"--port", "COM1"} + c.args;
    // The folder is known only at run time, so the cases write %1 for it, and both the arguments
    // and the expected message get the same path.
    args.replaceInStrings("%1", dir.path());
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, QString::fromUtf8(c.err).replace("%1", dir.path()));
    EXPECT_THAT(commandsOf(sim), ElementsAreArray(c.commands));
}

// The destructor of f closes the file, so the text is on disk before the tool starts. A failed
// assertion leaves only this function; the test goes on and fails on the tool's output.
void writeFile(const QString &path, const char *text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Controller faults give status 1, and the expected commands end at the failing exchange. In
// RefusedStatusStopsTheWrite row 00 is accepted, row 05 refused and row 06 never sent, so the
// message lists only 00 as written. With --verify and --save the same refusal leaves out the reads
// and M too. Mistakes in arguments or files give status 2 and no bytes, even when an earlier
// argument was good, as 00=116 is before 19=1.
INSTANTIATE_TEST_SUITE_P(
    Statuses, CliFailure,
    ::testing::Values(
        FailureCase{"SilentController",
                    [](sim::TurnstileSim &s, const QString &) { s.setFault({.silent = true}); },
                    {"read"},
                    1,
                    "Нет ответа от турникета!\n",
                    {"R 0"}},
        FailureCase{
            "RefusedStatusStopsTheWrite",
            [](sim::TurnstileSim &s, const QString &) { s.setWriteFault(5, {.status = 1}); },
            {"write", "00=116", "05=6", "06=249"},
            1,
            "Ошибка записи параметра: 05  Угол срабатывания муфты (+)\n"
            "Записаны параметры: 00\n",
            {"S 0 116", "S 5 6"}},
        FailureCase{
            "RefusedWriteIsNeverSaved",
            [](sim::TurnstileSim &s, const QString &) { s.setWriteFault(5, {.status = 1}); },
            {"write", "--verify", "--save", "00=116", "05=6"},
            1,
            "Ошибка записи параметра: 05  Угол срабатывания муфты (+)\n"
            "Записаны параметры: 00\n",
            {"S 0 116", "S 5 6"}},
        FailureCase{"WrongEcho",
                    [](sim::TurnstileSim &s, const QString &) { s.setFault({.wrongEcho = true}); },
                    {"read"},
                    1,
                    "Ошибка чтения параметра: 00  Угол инициализации (возможно, линией "
                    "пользуется другая программа: пришёл не ответ контроллера)\n",
                    {"R 0"}},
        FailureCase{
            "FirstRowRefusedWritesNothing",
            [](sim::TurnstileSim &s, const QString &) { s.setWriteFault(0, {.status = 2}); },
            {"write", "00=116"},
            1,
            "Ошибка записи параметра: 00  Угол инициализации\n"
            "Ни один параметр не записан.\n",
            {"S 0 116"}},
        FailureCase{"OutOfRangeFileSendsNothing",
                    [](sim::TurnstileSim &, const QString &dir) {
                        writeFile(dir + "/bad.mvp", "MORVALIN-PARAMETERS 1\n00=116\n01=256\n");
                    },
                    {"write", "%1/bad.mvp"},
                    2,
                    "Файл \"%1/bad.mvp\", строка 3: значение \"256\" не целое число от 0 до 255\n",
                    {}},
        FailureCase{"UnknownRowSendsNothing",
                    [](sim::TurnstileSim &, const QString &) {},
                    {"write", "00=116", "19=1"},
                    2,
                    "Аргумент 2 (\"19=1\"): неизвестный параметр \"19=1\" (допустимы 00...18)\n",
                    {}},
        FailureCase{"GateRowWithoutGate",
                    [](sim::TurnstileSim &, const QString &) {},
                    {"verify", "16=1"},
                    2,
                    "Параметры 16–18 (для калитки) передаются только с --gate.\n",
                    {}},
        FailureCase{"MissingFile",
                    [](sim::TurnstileSim &, const QString &) {},
                    {"verify", "%1/none.mvp"},
                    2,
                    // The reason is the C library's, in the C locale's words.
                    "Файл \"%1/none.mvp\": не удаётся прочитать: Нет такого файла или каталога\n",
                    {}},
        FailureCase{"OutputIntoNoFolder",
                    [](sim::TurnstileSim &, const QString &) {},
                    {"read", "-o", "%1/none/set.mvp"},
                    2,
                    "%1/none/set.mvp: не удаётся записать файл: нет такой папки\n",
                    {}},
        FailureCase{"UnknownOption",
                    [](sim::TurnstileSim &, const QString &) {},
                    {"read", "--fast"},
                    2,
                    "morvalin-cli: неизвестный ключ --fast\nПодробнее: morvalin-cli --help\n",
                    {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliTest, SameLineTwiceIsAUsageError)
{
    // The second port is given by its device path, not by a COM name, so the tool has to compare
    // the devices behind the ports and not the words typed.
    const QString device = QString::fromStdString(controller().slavePath());
    const ToolRun r = run({"--port", "COM1", "--port", device, "angle"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, QStringLiteral("COM1 и %1: один и тот же порт указан дважды.\n").arg(device));
    EXPECT_TRUE(controller().received().empty());
}

// The first two of many ports that are one line, by name in another case or by
// two links to one device, are named before anything is opened, and no trace
// file is made for the refused command.
TEST_F(CliTest, TheFirstRepeatedLineAmongManyIsNamed)
{
    const QString device = QString::fromStdString(controller(1).slavePath());
    controller(2);
    // COM5 becomes a second link to the device behind COM1.
    config->linkPort(QStringLiteral("COM5"), device);
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    // The first case repeats COM2 in lower case. In the second, COM5 is the first port to reach a
    // device already listed, so the pair is COM1 and COM5; the later second COM1 must not be the
    // one reported. Names come back as they were typed.
    struct {
        QStringList ports;
        QString first, second;
    } const cases[] = {
        {{"COM2", "COM1", "com2"}, "COM2", "com2"},
        {{"COM2", "COM1", "COM5", "COM1"}, "COM1", "COM5"},
    };
    for (const auto &c : cases) {
        QStringList args;
        for (const QString &port : c.ports)
            args << "--port" << port;
        const ToolRun r = run(args + QStringList{"--trace", trace, "read"});
        EXPECT_EQ(r.status, 2) << c.ports.join(' ').toStdString();
        EXPECT_EQ(
            r.err,
            QStringLiteral("%1 и %2: один и тот же порт указан дважды.\n").arg(c.first, c.second));
        EXPECT_FALSE(QFileInfo::exists(trace));
    }
    EXPECT_TRUE(controller(1).received().empty());
    EXPECT_TRUE(controller(2).received().empty());
}

TEST_F(CliTest, MissingPortIsStatusThreeWithTheDevice)
{
    // No controller was made for COM2, so its link still leads to the config folder's
    // no-such-device. The message must name that device, since the port's name alone wouldn't tell
    // what to look for.
    const ToolRun r = run({"--port", "COM2", "angle"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, QStringLiteral("Порт COM2 не открыт: устройство %1/no-such-device "
                                    "отсутствует\n")
                         .arg(config->path()));
}

TEST_F(CliTest, PortHeldByAnotherProcessIsBusyWithItsHolder)
{
    controller().setAngle(9);
    // --watch keeps reading the angle until it is interrupted, so this process holds the port for
    // as long as the test needs.
    QProcess *holder = start({"--port", "COM1", "angle", "--watch", "--interval", "50"});
    // A command received proves that the holder has the port open. Without this wait the second
    // tool could get there first and find it free.
    ASSERT_TRUE(controller().waitForCommands(1, 5s));
    const ToolRun r = run({"--port", "COM1", "read"});
    EXPECT_EQ(r.status, 3);
    EXPECT_THAT(r.err.toStdString(),
                HasSubstr("Порт COM1 не открыт: устройство " + controller().slavePath() +
                          " занято: его держит другая копия этой программы (процесс "));
    // Who is named depends on who else has the terminal open: here the simulator
    // itself keeps its end's slave open, and may be found first.
    interrupt(holder);
    const ToolRun h = finish(holder);
    // Ctrl+C is the ordinary way to end a watch, so it gives 0, unlike an interrupted write, which
    // gives 1.
    EXPECT_EQ(h.status, 0);
    EXPECT_THAT(h.out.toStdString(), HasSubstr("Текущий угол: 9"));
}

// Root opens anything and ignores the exclusive flag: to see what a technician
// sees, a test running as root runs the tool as nobody, who may read the config
// folder. Empty when the tests already run unprivileged.
QStringList unprivileged(TestConfigDir &config)
{
    // An empty prefix makes start() run the tool directly. Callers running as root check
    // beforehand that setpriv can be executed.
    if (::geteuid() != 0)
        return {};
    ::chmod(config.path().toLocal8Bit().constData(), 0755);
    ::chmod(config.morvalinDir().toLocal8Bit().constData(), 0755);
    ::chmod((config.morvalinDir() + "/ports").toLocal8Bit().constData(), 0755);
    // --clear-groups matters as much as the ids: supplementary groups kept from root could still
    // grant access through the terminal's group. The list ends where start() appends the tool and
    // its arguments.
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

TEST_F(CliTest, PermissionDeniedNamesTheGroup)
{
    sim::TurnstileSim &sim = controller();
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv: cannot run the tool unprivileged";
    const QStringList prefix = unprivileged(*config);
    // As nobody: the terminal's group may use it, as dialout may use an adapter,
    // and nobody is not in that group. As its owner: nobody may use it at all.
    ASSERT_EQ(::chmod(sim.slavePath().c_str(), prefix.isEmpty() ? 0 : 0660), 0);
    const ToolRun r = finish(start({"--port", "COM1", "read"}, MORVALIN_CLI_BIN, prefix));
    EXPECT_EQ(r.status, 3) << r.err.toStdString();
    const QString refused = QStringLiteral("Порт COM1 не открыт: нет доступа к %1: ")
                                .arg(QString::fromStdString(sim.slavePath()));
    EXPECT_TRUE(r.err.startsWith(refused)) << r.err.toStdString();
    // Checked only in the nobody case, where joining the group would really help. With mode 0 the
    // group has no access either.
    if (!prefix.isEmpty()) {
        EXPECT_THAT(r.err.toStdString(), HasSubstr(": нужно состоять в группе "));
    }
    EXPECT_TRUE(sim.commands().empty());
}

// Must run unprivileged: root would open COM1 again even if the listing had left it marked
// exclusive, and the last check would prove nothing.
TEST_F(CliTest, PortsListsTheLinksAndLeavesThemOpenable)
{
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv: cannot run the tool unprivileged";
    sim::TurnstileSim &sim = controller();
    ::chmod(sim.slavePath().c_str(), 0666);
    // /dev/null exists and can be opened but isn't a terminal, so it tells "not a serial port"
    // apart from "absent".
    config->linkPort("COM12", "/dev/null");
    const QStringList prefix = unprivileged(*config);

    const ToolRun r = finish(start({"ports"}, MORVALIN_CLI_BIN, prefix));
    EXPECT_EQ(r.status, 0);
    const QStringList l = lines(r.out);
    // Guards the fixed positions below: ten port lines and the heading of the device list.
    ASSERT_GE(l.size(), 11);
    EXPECT_EQ(l[0],
              QStringLiteral("COM1 -> %1  доступен").arg(QString::fromStdString(sim.slavePath())));
    // The words of the window's status bar, not a state's name and the system's text.
    EXPECT_EQ(l[1], QStringLiteral("COM2 -> %1/no-such-device  устройство %1/no-such-device "
                                   "отсутствует")
                        .arg(config->path()));
    // Ports are listed by number. Sorted as text, COM12 would stand right after COM1, where COM2
    // is expected.
    EXPECT_EQ(l[9], QStringLiteral("COM12 -> /dev/null  /dev/null не последовательный порт"));
    EXPECT_TRUE(l[10].startsWith("последовательные устройства:"));

    // The listing looked at COM1 by opening it; an unprivileged open still works.
    const ToolRun read = finish(start({"--port", "COM1", "angle"}, MORVALIN_CLI_BIN, prefix));
    EXPECT_EQ(read.status, 0) << read.err.toStdString();
}

TEST_F(CliTest, FourLinesAtOnceOneSilent)
{
    for (int n = 1; n <= 4; ++n)
        controller(n);
    // COM3 takes its commands but never answers. The other three must finish their writes
    // regardless, and one failed line is enough to make the whole run's status 1.
    controller(3).setFault({.silent = true});
    const ToolRun r = run({"--port", "COM1", "--port", "COM2", "--port", "COM3", "--port", "COM4",
                           "write", "00=116", "05=6"});
    EXPECT_EQ(r.status, 1);
    // The write got no answer, and neither did the read after it: row 00 may
    // or may not hold the value.
    EXPECT_EQ(r.err, QString::fromUtf8("COM3: Нет ответа от турникета!\n"
                                       "COM3: Неизвестно, записаны ли: 00\n"));
    for (int n : {1, 2, 4}) {
        EXPECT_THAT(commandsOf(controller(n)), ElementsAre("S 0 116", "S 5 6")) << n;
        EXPECT_EQ(controller(n).ram(5), 6);
    }
    // After the unanswered write the tool tries to read row 00 back to learn its fate. That read
    // is silent too, so it gives up without sending row 05 and reports row 00 as unknown, neither
    // written nor unwritten.
    EXPECT_THAT(commandsOf(controller(3)), ElementsAre("S 0 116", "R 0"));
    QString expected;
    for (int n = 1; n <= 4; ++n) {
        // The blocks follow the order of the ports on the command line, whichever line finishes
        // first. COM3 keeps its heading although nothing follows it; its messages are on standard
        // error.
        expected += QStringLiteral("COM%1 (%2):\n")
                        .arg(n)
                        .arg(QString::fromStdString(controller(n).slavePath()));
        if (n != 3)
            expected += QString::fromUtf8("00  116  Угол инициализации\n"
                                          "05  6  Угол срабатывания муфты (+)\n"
                                          "Параметры загружены успешно!\n");
        // A blank line separates the blocks, so there is none after the last.
        if (n != 4)
            expected += u'\n';
    }
    EXPECT_EQ(r.out, expected);
}

TEST_F(CliTest, FourLinesAtOnceAllWrittenAsJson)
{
    for (int n = 1; n <= 4; ++n)
        controller(n);
    const ToolRun r = run({"--json", "--port", "COM1", "--port", "COM2", "--port", "COM3", "--port",
                           "COM4", "write", "13=2"});
    EXPECT_EQ(r.status, 0);
    QString expected;
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(controller(n).ram(13), 2);
        // As JSON each port is one object on a line of its own, in command-line order, without the
        // headings and blank lines of the plain text.
        expected += QStringLiteral("{\"port\":\"COM%1\",\"device\":\"%2\",\"ok\":true,\"rows\":["
                                   "{\"row\":13,\"index\":13,\"value\":2}]}\n")
                        .arg(n)
                        .arg(QString::fromStdString(controller(n).slavePath()));
    }
    EXPECT_EQ(r.out, expected);
}

TEST_F(CliTest, SeveralLinesShareOneTraceAndSaveOneFileEach)
{
    // Row 00 holds 101, 102 and 103, so a value found in a file or in the trace tells which line
    // it came from.
    for (int n = 1; n <= 3; ++n)
        controller(n).setRam(0, std::uint8_t(100 + n));
    QTemporaryDir dir;
    const QString trace = dir.filePath("lines.trace");
    const ToolRun r = run({"--port", "COM1", "--port", "COM2", "--port", "COM3", "--trace", trace,
                           "read", "-o", dir.filePath("site.mvp")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();

    // Each line's file under its own name.
    for (int n = 1; n <= 3; ++n) {
        // With several ports the COM name goes in front of the extension: site.mvp becomes
        // site-COM1.mvp and so on. The plain name must not appear, or the lines would overwrite
        // each other's sets.
        QFile set(dir.filePath(QStringLiteral("site-COM%1.mvp").arg(n)));
        ASSERT_TRUE(set.open(QIODevice::ReadOnly)) << n;
        EXPECT_THAT(set.readAll().toStdString(),
                    HasSubstr("\n00=" + std::to_string(100 + n) + "\n"));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("site.mvp")));

    // The three lines' bytes interleave in the trace; each port's exchanges are
    // still decoded whole, from its own bytes.
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList l = lines(QString::fromUtf8(f.readAll()));
    // The trace has a heading and one line for each byte. A read is two bytes out and three back,
    // so 3 ports × 16 rows × 5 bytes + 1 = 241.
    EXPECT_EQ(l.size(), 1 + 3 * 16 * 5);
    for (int n = 1; n <= 3; ++n) {
        const QString port = QStringLiteral("  COM%1  ").arg(n);
        EXPECT_EQ(l.filter(port).size(), 16 * 5) << n;
        const QStringList first = l.filter(QString::fromUtf8("read row 00 = %1").arg(100 + n));
        // The decoded text stands only on the last byte of an exchange, so each value is found
        // exactly once, and that line must carry its own port.
        ASSERT_EQ(first.size(), 1) << n;
        EXPECT_THAT(first[0].toStdString(), HasSubstr(port.toStdString()));
        // One arrow for each of the 16 exchanges. Bytes of two ports mixed into one exchange would
        // change this count.
        EXPECT_EQ(l.filter(port).filter(QString::fromUtf8("→")).size(), 16) << n;
    }
}

// An interrupted write must end between exchanges: the one in progress is completed, no new one
// begins, and the report agrees with what the controller now holds.
TEST_F(CliTest, InterruptFinishesTheTransactionInProgress)
{
    // 1200 baud: a write exchange takes about 42 ms, so the signal lands inside one.
    sim::TurnstileSim &sim = controller(1, 1200);
    QStringList args{"--port", "COM1", "write"};
    // Row n gets n + 1, zero-padded as in "03=4", so each command can be checked from its position
    // alone.
    for (int row = 0; row < 16; ++row)
        args << QStringLiteral("%1=%2").arg(row, 2, 10, QLatin1Char('0')).arg(row + 1);
    QProcess *p = start(args);
    ASSERT_TRUE(sim.waitForCommands(2, 10s));
    // Well inside the third exchange: its first byte is on the way.
    WaitUntil([&] { return sim.received().size() >= 7; }, 10s);
    interrupt(p);
    const ToolRun r = finish(p);
    EXPECT_EQ(r.status, 1);

    const std::vector<std::string> commands = sim.commands();
    // At least three, because the write in progress has to be finished; fewer than 16, or the
    // interrupt stopped nothing.
    ASSERT_GE(commands.size(), 3u);
    ASSERT_LT(commands.size(), 16u);
    // Each write is three bytes, so a command broken off halfway would leave one or two bytes
    // over.
    EXPECT_EQ(sim.received().size(), 3 * commands.size()) << "a command was cut short";
    QStringList written;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i], "S " + std::to_string(i) + " " + std::to_string(i + 1));
        EXPECT_EQ(sim.ram(int(i)), i + 1);
        written << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    // One printed line for each row written and nothing more: the success sentence must not appear
    // after an interrupt.
    EXPECT_EQ(lines(r.out).size(), qsizetype(commands.size()));
    // The rows reported as written are exactly those the controller received. After three commands
    // the list is "00, 01, 02".
    EXPECT_EQ(r.err,
              QString::fromUtf8("Прервано.\nЗаписаны параметры: ") + written.join(", ") + u'\n');
}

TEST_F(CliTest, StoredPortIsUsedAndTheStoreIsNeverWritten)
{
    loadStandardValues(controller());
    // Without a store: nothing to use, and no store appears.
    ToolRun r = run({"angle"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              QString::fromUtf8("Порт не выбран: укажите --port или выберите порт в Morvalin.\n"));
    EXPECT_FALSE(QFile::exists(config->registryFile()));

    {
        // Fills the store through the same class the window uses. The inner scope destroys the
        // object before the tool runs, because a port still held here would be refused as busy.
        TSerialPort window;
        ASSERT_TRUE(window.OpenPort("COM1", "baud=9600 parity=N data=8 stop=1"));
        window.SavePortName("COM1", "Software\\Morvalin");
        window.SaveDcb("Software\\Morvalin");
    }
    QFile store(config->registryFile());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray before = store.readAll();
    store.close();
    // The time is compared as well as the content: rewriting the same bytes would leave the
    // content equal but move the time.
    const QDateTime modified = QFileInfo(store).lastModified();

    r = run({"read"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromUtf8(kStandardRead));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_EQ(store.readAll(), before);
    EXPECT_EQ(QFileInfo(store).lastModified(), modified);
}

TEST_F(CliTest, TraceFileHoldsEveryByteDecoded)
{
    sim::TurnstileSim &sim = controller();
    // 123 is 7B in hex and the character "{", so the hex, character and decoded columns can all be
    // checked on the answer's last byte.
    sim.setRam(5, 123);
    QTemporaryDir dir;
    const QString trace = dir.filePath("line.trace");
    ASSERT_EQ(run({"--port", "COM1", "--trace", trace, "verify", "05=123"}).status, 0);
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList l = lines(QString::fromUtf8(f.readAll()));
    // The heading, two bytes sent and three received.
    ASSERT_EQ(l.size(), 6);
    EXPECT_EQ(l[0], QString::fromUtf8("# time µs  direction  port  hex  char  exchange"));
    // Only the ends of the lines are compared, since each begins with a time that changes from run
    // to run.
    EXPECT_TRUE(l[1].endsWith("  TX  COM1  52  R"));
    EXPECT_TRUE(
        l[5].endsWith(QString::fromUtf8("  RX  COM1  7B  {  R 05 → R 00 7B: read row 05 = 123")));
}

} // namespace
