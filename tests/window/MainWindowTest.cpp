// The main window's commands, clicked on the real buttons, with the controller
// simulator on a real pseudo-terminal behind COM1: what goes over the line, what
// the edits show afterwards and which messages the technician gets.
#include "Waiting.h"
#include "WindowFixture.h"

#include "controller/Protocol.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <vector>

namespace
{

using Commands = std::vector<std::string>;

// Expected texts, written out here rather than taken from the program's
// constants, so that a changed letter or blank in the program shows up.
const QString kRow00 = QStringLiteral("00  Угол инициализации");
// Stands for an answer that is missing or cut short, for a line that hung up and for a port that
// is not open. A complete but wrong answer gives one of the two error texts below, which name the
// row.
const QString kNoAnswer = QStringLiteral("Нет ответа от турникета!");
const QString kReadError00 = QStringLiteral("Ошибка чтения параметра: 00  Угол инициализации");
const QString kWriteError00 = QStringLiteral("Ошибка записи параметра: 00  Угол инициализации");
// Raised by the text of the edit before anything is sent, unlike the read and write errors, which
// need an answer from the controller.
const QString kInvalid00 =
    QStringLiteral("Недопустимое значение параметра '00  Угол инициализации'!");
const QString kWritten = QStringLiteral("Параметры загружены успешно!");
// The "a" after "з" is the Latin letter in both.
const QString kSavedToEeprom =
    QStringLiteral("Параметры з") + QLatin1Char('a') + QStringLiteral("писаны в EEPROM!");
const QString kLoadedFromEeprom =
    QStringLiteral("Параметры з") + QLatin1Char('a') + QStringLiteral("гружены из EEPROM в RAM!");

// Indexed by row, 00 to 15; the gate rows have no standard value. The first entry is why a write
// after Button8Click() begins with "S 0 116".
constexpr int kStandard[16] = {116, 0,   240, 117, 123, 6, 249, 65,
                               175, 175, 240, 10,  120, 0, 100, 140};
// Device index of each row: the gate rows are kept at 18..20 on the controller.
constexpr int kDeviceIndex[19] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20};

// Both ends are included. Rows become device indices on the way: readCommands(15, 18) gives "R
// 15", "R 18", "R 19", "R 20", as no row uses 16 or 17.
Commands readCommands(int firstRow, int lastRow)
{
    Commands c;
    for (int row = firstRow; row <= lastRow; ++row)
        c.push_back("R " + std::to_string(kDeviceIndex[row]));
    return c;
}

// Each test starts with the simulator connected. The usual course is to prepare the simulator and
// the edits, click, call settle(), and only then look at sent() or sentBytes().
class MainWindowTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        startConnected();
    }

    // Every edit of rows 00..18 gets `text`.
    void fillRows(const QString &text)
    {
        // Edit20 holds the cycle period and is no row, so it is left out.
        for (int n = 1; n <= 19; ++n)
            edit(n)->setText(text);
    }
    QStringList rowTexts() const
    {
        QStringList texts;
        for (int n = 1; n <= 19; ++n)
            texts << edit(n)->text();
        return texts;
    }
    // Waits until every byte the program sent so far has reached the controller:
    // an angle request goes last and the line keeps the order, so its answer
    // proves that all earlier commands arrived (sent() and sentBytes() leave the
    // request out). A hung-up controller has taken all it ever will.
    void settle()
    {
        // The probe below could get no answer here and would fail the test. settled_ stays false,
        // so sent() and sentBytes() then drop nothing.
        if (sim->hungUp())
            return;
        ControllerProtocol probe(Form1->Port);
        std::uint8_t angle = 0;
        // The probe shares the program's own port; a second connection would not prove anything
        // about the order of its bytes. It also needs a controller that answers, so a fault that
        // silences the angle request has to be cleared before settle().
        ASSERT_EQ(probe.CurrentAngle(angle), ControllerProtocol::Reply::Received);
        ASSERT_FALSE(sim->commands().empty());
        ASSERT_EQ(sim->commands().back(), "A");
        // From now on the last command is taken to be the probe. Call settle() once, after the
        // last click: a later command would be dropped in its place, and a second probe would
        // leave the first one in the list.
        settled_ = true;
    }
    // What the controller received from the program, without the settling request.
    Commands sent() const
    {
        Commands commands = sim->commands();
        if (settled_ && !commands.empty())
            commands.pop_back();
        return commands;
    }
    // Removing a single byte is enough, as the angle request is the letter "A" alone. A test for
    // "nothing sent" uses these raw bytes, where the beginning of an incomplete command would show
    // up too.
    std::vector<std::uint8_t> sentBytes() const
    {
        std::vector<std::uint8_t> bytes = sim->received();
        if (settled_ && !bytes.empty())
            bytes.pop_back();
        return bytes;
    }
    // Waits until `n` bytes wait unread at the program's end of the line, the
    // window's events held meanwhile: its idle watch of the device would discard
    // them, and the test is of the discard before the next command.
    bool waitForInput(int n) const
    {
        // The program runs inside the test process, so its descriptor for the line is listed under
        // /proc/self/fd. Links are resolved on both sides, as the simulator's path may itself be a
        // link.
        const QString slave =
            QFileInfo(QString::fromStdString(sim->slavePath())).canonicalFilePath();
        int fd = -1;
        // QDir::System is needed because a terminal is a device and not a regular file; with
        // QDir::Files alone it would be passed over.
        for (const QFileInfo &entry :
             QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
            if (entry.canonicalFilePath() == slave)
                fd = entry.fileName().toInt();
        return WaitForUnread(fd, n, std::chrono::seconds(5), WhileWaiting::HoldEvents);
    }
    // The click toggles the box, which is designed off. A second call in the same test would
    // switch it off again and fail the check.
    void checkGateBox()
    {
        click(Form1->CheckBox1());
        ASSERT_TRUE(Form1->CheckBox1()->isChecked());
    }

  private:
    bool settled_ = false;
};

// --- read all ---------------------------------------------------------------

TEST_F(MainWindowTest, ReadAllWithTheGateBoxOffReadsRows00To15Only)
{
    // Every cell gets a value that tells its device index, so a value shown in the wrong row is
    // noticed: row 15 must show 115.
    for (int i = 0; i <= 20; ++i)
        sim->setRam(i, static_cast<std::uint8_t>(100 + i));
    fillRows(QStringLiteral("7"));

    click(button(1));
    settle();

    EXPECT_EQ(sent(), readCommands(0, 15));
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(edit(row + 1)->text(), QString::number(100 + row)) << "row " << row;
    // The old text has to survive although the simulator holds 118 to 120 for these rows.
    for (int n = 17; n <= 19; ++n)
        EXPECT_EQ(edit(n)->text(), "7") << "gate row edit " << n;
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
}

TEST_F(MainWindowTest, ReadAllWithTheGateBoxOnAsksForDeviceIndices18To20)
{
    checkGateBox();
    for (int i = 0; i <= 20; ++i)
        sim->setRam(i, static_cast<std::uint8_t>(200 + i));

    click(button(1));
    settle();

    EXPECT_EQ(sent(), readCommands(0, 18));
    // Row 16 is kept at device index 18, hence 200 + 18 = 218. A program that asked for index 16
    // would show 216.
    EXPECT_EQ(edit(17)->text(), "218");
    EXPECT_EQ(edit(18)->text(), "219");
    EXPECT_EQ(edit(19)->text(), "220");
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(MainWindowTest, ReadAllFailingAtRow05KeepsTheNewValuesBeforeItAndTheOldOnesFromIt)
{
    for (int i = 0; i <= 20; ++i)
        sim->setRam(i, static_cast<std::uint8_t>(50 + i));
    checkGateBox();
    fillRows(QStringLiteral("7"));
    // Faults are set by device index, which equals the row number up to row 15.
    sim->setReadFault(5, sim::Fault{.silent = true});

    click(button(1));
    settle();

    // The failing request itself is on the line, but none after it: "R 5" is the last of six
    // commands.
    EXPECT_EQ(sent(), readCommands(0, 5));
    EXPECT_EQ(recorder.messages, QStringList{kNoAnswer});
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(edit(row + 1)->text(), QString::number(50 + row)) << "row " << row;
    // The gate rows are on here and still keep the old text, because the read stops before it
    // reaches them.
    for (int row = 5; row < 19; ++row)
        EXPECT_EQ(edit(row + 1)->text(), "7") << "row " << row;
}

TEST_F(MainWindowTest, ReadShowsTheValueBytesZeroAnd255AsUnsignedDecimal)
{
    sim->setRam(0, 0);
    sim->setRam(1, 0xFF);
    click(button(1));
    // No settle() is needed to look at the edits: the whole read is done when the click returns. A
    // value byte taken as signed would show -1 instead of 255.
    EXPECT_EQ(edit(1)->text(), "0");
    EXPECT_EQ(edit(2)->text(), "255");
}

// --- write all --------------------------------------------------------------

TEST_F(MainWindowTest, WriteAllWithTheGateBoxOffWritesRows00To15AndReportsSuccess)
{
    for (int row = 0; row < 16; ++row)
        edit(row + 1)->setText(QString::number(10 + row));
    for (int n = 17; n <= 19; ++n)
        edit(n)->setText(QStringLiteral("99"));
    // 222 is not among the values in the edits, so a cell that still holds it was not written.
    for (int i = 0; i <= 20; ++i)
        sim->setRam(i, 222);

    click(button(2));
    settle();

    Commands expected;
    for (int row = 0; row < 16; ++row)
        expected.push_back("S " + std::to_string(row) + " " + std::to_string(10 + row));
    EXPECT_EQ(sent(), expected);
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(sim->ram(row), 10 + row) << "row " << row;
    // Indices 16 and 17 belong to no row, and 18 to 20 are the gate rows, whose "99" must stay in
    // the edits while the box is off.
    for (int i : {16, 17, 18, 19, 20})
        EXPECT_EQ(sim->ram(i), 222) << "device index " << i;
    EXPECT_EQ(recorder.messages, QStringList{kWritten});
}

TEST_F(MainWindowTest, WriteAllFailingAtGateRow17StopsThereWithoutTheSuccessMessage)
{
    checkGateBox();
    for (int row = 0; row < 19; ++row)
        edit(row + 1)->setText(QString::number(30 + row));
    for (int i = 0; i <= 20; ++i)
        sim->setRam(i, 222);
    // Device index 19 is row 17. A status other than 0 is a refusal; the 17 rows before it are
    // accepted and stay written.
    sim->setWriteFault(19, sim::Fault{.status = 1});

    click(button(2));
    settle();

    for (int row = 0; row < 17; ++row)
        EXPECT_EQ(sim->ram(kDeviceIndex[row]), 30 + row) << "row " << row;
    EXPECT_EQ(sim->ram(19), 222) << "the refused write must not count";
    EXPECT_EQ(sim->ram(20), 222) << "row 18 must not be sent";
    const Commands commands = sent();
    ASSERT_EQ(commands.size(), 18u);
    // Rows 00 to 17 make 18 commands, and the last carries 30 + 17 = 47 for device index 19.
    EXPECT_EQ(commands.back(), "S 19 47");
    EXPECT_EQ(recorder.messages,
              QStringList{QStringLiteral("Ошибка записи параметра: ") + label(18)->text()});
    // The message was compared with the label's own text, which would agree with any caption, so
    // the caption is checked in full here.
    EXPECT_EQ(label(18)->text(),
              QStringLiteral("17  Угол перехода бол/мал скорость (-) при возврате  (для калитки)"));
}

TEST_F(MainWindowTest, WriteAllWithEmptyRow00SendsNothing)
{
    Form1->Button8Click(); // rows 01..15 valid, so only row 00 can stop it
    edit(1)->clear();

    click(button(2));
    settle();

    EXPECT_EQ(recorder.messages, QStringList{kInvalid00});
    EXPECT_TRUE(sentBytes().empty());
}

// What the write transaction makes of the text of row 00. Rows 01..15 carry
// standard values, so an accepted row 00 ends in the success message.
struct TextCase {
    // Becomes the end of the test's name, so it must be unique in the suite and hold only letters,
    // digits or underscores.
    const char *name;
    QString text;
    std::optional<int> sent; // the value byte that goes out, or nothing sent at all
};

class WriteTextTest : public MainWindowTest, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(WriteTextTest, Row00)
{
    Form1->Button8Click();
    edit(1)->setText(GetParam().text);

    click(button(2));
    settle();

    if (!GetParam().sent) {
        EXPECT_EQ(recorder.messages, QStringList{kInvalid00});
        EXPECT_TRUE(sentBytes().empty());
        return;
    }
    EXPECT_EQ(recorder.messages, QStringList{kWritten});
    // A write command is three bytes: the letter, the device index and the value. Only the first
    // command is examined; those of rows 01 to 15 follow it, hence "at least 3".
    const std::vector<std::uint8_t> bytes = sentBytes();
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 'S');
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], *GetParam().sent);
    EXPECT_EQ(sim->ram(0), *GetParam().sent);
    // For "$ff" the controller gets 255, but the edit must go on showing "$ff".
    EXPECT_EQ(edit(1)->text(), GetParam().text) << "a write leaves the edit as it was";
}

// 255 and 256 lie on either side of the byte limit. Blanks are accepted before the number but not
// after it, and "$" introduces a hexadecimal value. "  12" is longer than the three characters
// that can be typed into this row, but setText() puts it in whole.
INSTANTIATE_TEST_SUITE_P(
    Texts, WriteTextTest,
    ::testing::Values(TextCase{"Max", QStringLiteral("255"), 255},
                      TextCase{"Zero", QStringLiteral("0"), 0},
                      TextCase{"Hex", QStringLiteral("$ff"), 255},
                      TextCase{"LeadingBlanks", QStringLiteral("  12"), 12},
                      TextCase{"AboveByte", QStringLiteral("256"), std::nullopt},
                      TextCase{"Negative", QStringLiteral("-1"), std::nullopt},
                      TextCase{"Letters", QStringLiteral("abc"), std::nullopt},
                      TextCase{"Empty", QString(), std::nullopt},
                      TextCase{"TrailingBlank", QStringLiteral("12 "), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// --- the protocol's failures, each through the window ---------------------

struct FailureCase {
    // The read and write suites share this type; `message` is the only box that may appear.
    const char *name;
    sim::Fault fault;
    QString message;
};

// Read all fails at row 00: only the transaction's message, nothing more sent,
// every edit keeps its text.
class ReadFailureTest : public MainWindowTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ReadFailureTest, AtRow00)
{
    checkGateBox();
    fillRows(QStringLiteral("7"));
    // 42 differs from the "7" in the edits, so a value taken from a faulty answer would be seen.
    sim->setRam(0, 42);
    sim->setReadFault(0, GetParam().fault);

    click(button(1));
    settle();

    EXPECT_EQ(recorder.messages, QStringList{GetParam().message});
    EXPECT_EQ(sent(), Commands{"R 0"});
    EXPECT_EQ(rowTexts(), QStringList(19, QStringLiteral("7")));
}

// A read is answered by echo, status and value, and replyBytes cuts the answer after that many
// bytes. Missing bytes count as no answer, whereas a wrong echo, junk or a refusal is a read error
// that names the row.
INSTANTIATE_TEST_SUITE_P(
    Protocol, ReadFailureTest,
    ::testing::Values(FailureCase{"Silent", sim::Fault{.silent = true}, kNoAnswer},
                      FailureCase{"NoStatusByte", sim::Fault{.replyBytes = 1}, kNoAnswer},
                      FailureCase{"NoValueByte", sim::Fault{.replyBytes = 2}, kNoAnswer},
                      FailureCase{"EchoOfAWrite", sim::Fault{.wrongEcho = true}, kReadError00},
                      FailureCase{"JunkFirst", sim::Fault{.noise = true}, kReadError00},
                      FailureCase{"Refused", sim::Fault{.status = 1}, kReadError00},
                      // A refusal ends the read at once: it does not wait for a value byte.
                      FailureCase{"RefusedWithoutValue", sim::Fault{.status = 1, .replyBytes = 2},
                                  kReadError00},
                      FailureCase{"HangUp", sim::Fault{.hangUp = true}, kNoAnswer}),
    [](const auto &info) { return std::string(info.param.name); });

// The same faults for a write. The first row fails, so one command goes out, neither the later
// rows nor the success message follow, and the edit keeps its standard value.
class WriteFailureTest : public MainWindowTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(WriteFailureTest, AtRow00)
{
    Form1->Button8Click();
    sim->setWriteFault(0, GetParam().fault);

    click(button(2));
    settle();

    EXPECT_EQ(recorder.messages, QStringList{GetParam().message});
    EXPECT_EQ(sent(), Commands{"S 0 116"});
    EXPECT_EQ(edit(1)->text(), "116");
}

// Here the answer is judged by echo and status, so the cut comes after the echo and there is no
// case for a missing value.
INSTANTIATE_TEST_SUITE_P(
    Protocol, WriteFailureTest,
    ::testing::Values(FailureCase{"Silent", sim::Fault{.silent = true}, kNoAnswer},
                      FailureCase{"NoStatusByte", sim::Fault{.replyBytes = 1}, kNoAnswer},
                      FailureCase{"EchoOfARead", sim::Fault{.wrongEcho = true}, kWriteError00},
                      FailureCase{"JunkFirst", sim::Fault{.noise = true}, kWriteError00},
                      FailureCase{"Refused", sim::Fault{.status = 1}, kWriteError00},
                      FailureCase{"HangUp", sim::Fault{.hangUp = true}, kNoAnswer}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, HangUpInTheMiddleOfReadAllGivesOneMessageAndNoBusyLoop)
{
    for (int i = 0; i < 16; ++i)
        sim->setRam(i, static_cast<std::uint8_t>(40 + i));
    // The sixth command is "R 5", so rows 00 to 04 arrive before the line drops. Row 04 shows 40 +
    // 4 = 44, and the edit of row 05 stays empty as it was.
    sim->hangUpAtCommand(6);

    QElapsedTimer clock;
    clock.start();
    click(button(1));
    // The limit catches a program that keeps retrying a dead line or waits out a full timeout for
    // every remaining row.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(recorder.messages, QStringList{kNoAnswer});
    EXPECT_EQ(sim->commands(), readCommands(0, 5));
    EXPECT_EQ(edit(5)->text(), "44");
    EXPECT_EQ(edit(6)->text(), "");

    // The unplugged line stays unplugged: the next try ends just as quickly.
    recorder.clear();
    clock.restart();
    click(button(1));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(recorder.messages, QStringList{kNoAnswer});
}

TEST_F(MainWindowTest, ALateReplyIsNeverTakenForTheNextOne)
{
    for (int i = 0; i < 16; ++i)
        sim->setRam(i, 11);
    // The answer comes 150 ms late, after the program has stopped waiting, and stays on the line
    // while the message is up.
    sim->setReadFault(0, sim::Fault{.lateMs = 150});
    click(button(1));
    ASSERT_EQ(recorder.messages, QStringList{kNoAnswer});

    // Meanwhile (the technician reads the box) the late "R", 0, 11 arrives.
    ASSERT_TRUE(waitForInput(3));
    sim->clearFaults();
    // The old cells all held 11 and the new ones hold 60 to 75. If the late answer were taken for
    // the first request, row 00 would show 11 and each later row would get the answer of the one
    // before it.
    for (int i = 0; i < 16; ++i)
        sim->setRam(i, static_cast<std::uint8_t>(60 + i));
    recorder.clear();

    click(button(1));
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(edit(row + 1)->text(), QString::number(60 + row)) << "row " << row;

    // The same for the current angle.
    sim->setAngle(200);
    sim->setFault(sim::Fault{.lateMs = 150});
    recorder.clear();
    click(button(4));
    ASSERT_EQ(recorder.messages, QStringList{kNoAnswer});
    // An angle answer is one byte without an echo, so nothing in it tells the old 200 from the new
    // 7. Only discarding the input before the request keeps them apart.
    ASSERT_TRUE(waitForInput(1));
    sim->clearFaults();
    sim->setAngle(7);
    recorder.clear();
    click(button(4));
    EXPECT_EQ(recorder.messages, QStringList{QStringLiteral("Текущий угол: 7")});
}

// --- standard values, clear, gate box ---------------------------------------

class StandardValuesTest : public MainWindowTest, public ::testing::WithParamInterface<bool>
{
};

// Runs with the gate box off and on: even enabled gate rows must keep their text. The button fills
// edits only and sends nothing.
TEST_P(StandardValuesTest, FillRows00To15AndLeaveTheGateRowsAndThePeriod)
{
    if (GetParam())
        checkGateBox();
    fillRows(QStringLiteral("7"));
    Form1->Edit(20)->setText(QStringLiteral("33"));

    click(button(8));
    settle();

    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(edit(row + 1)->text(), QString::number(kStandard[row])) << "row " << row;
    for (int n = 17; n <= 19; ++n)
        EXPECT_EQ(edit(n)->text(), "7");
    EXPECT_EQ(Form1->Edit(20)->text(), "33");
    EXPECT_TRUE(sentBytes().empty());
    EXPECT_TRUE(recorder.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(GateBox, StandardValuesTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "On" : "Off"; });

TEST_F(MainWindowTest, ClearEmptiesAllNineteenRowsAlsoDisabledOnesAndKeepsThePeriod)
{
    fillRows(QStringLiteral("7"));
    // Makes sure that the test really covers a disabled edit, which has to be emptied like the
    // others.
    ASSERT_FALSE(edit(17)->isEnabled());

    click(button(6));
    settle();

    EXPECT_EQ(rowTexts(), QStringList(19, QString()));
    EXPECT_EQ(Form1->Edit(20)->text(), "10");
    EXPECT_TRUE(sentBytes().empty());
}

TEST_F(MainWindowTest, GateBoxSwitchesTheGateRowsAndKeepsTheirText)
{
    // Reads the background colour an edit would have in the given palette group, whether or not
    // that group is the one being drawn.
    const auto base = [this](int n, QPalette::ColorGroup group) {
        return edit(n)->palette().color(group, QPalette::Base);
    };
    for (int n = 17; n <= 19; ++n) {
        EXPECT_FALSE(edit(n)->isEnabled()) << "designed off";
        EXPECT_EQ(base(n, QPalette::Disabled), GateRowOffColour());
        edit(n)->setText(QString::number(n));
    }

    click(Form1->CheckBox1());
    for (int n = 17; n <= 19; ++n) {
        EXPECT_TRUE(edit(n)->isEnabled());
        EXPECT_EQ(base(n, QPalette::Active), GateRowOnColour());
    }

    click(Form1->CheckBox1());
    ASSERT_FALSE(Form1->CheckBox1()->isChecked());
    for (int n = 17; n <= 19; ++n) {
        EXPECT_FALSE(edit(n)->isEnabled());
        // A disabled edit is drawn with the Disabled group; the others must agree.
        for (auto group : {QPalette::Disabled, QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(base(n, group), GateRowOffColour()) << "edit " << n << " group " << group;
        EXPECT_EQ(edit(n)->text(), QString::number(n));
    }
    for (int n = 1; n <= 16; ++n)
        EXPECT_TRUE(edit(n)->isEnabled());
}

// --- single commands ---------------------------------------------------------

struct PlainCommandCase {
    const char *name;
    int button;
    std::string command;
    QString message;
};

// Derived from WindowTest, not MainWindowTest, because one of the tests needs the window without
// an open port; the others call startConnected() themselves.
class PlainCommandTest : public WindowTest, public ::testing::WithParamInterface<PlainCommandCase>
{
};

TEST_P(PlainCommandTest, SendsItsLetterAndReportsSuccess)
{
    startConnected();
    click(button(GetParam().button));
    // The success message appears even without a port, so it does not prove that the letter
    // arrived. The simulator has to be given time to take it.
    EXPECT_TRUE(sim->waitForCommands(1, std::chrono::seconds(2)));
    EXPECT_EQ(sim->commands(), Commands{GetParam().command});
    EXPECT_EQ(recorder.messages, QStringList{GetParam().message});
}

TEST_P(PlainCommandTest, ReportsSuccessAlsoWithNoPortOpen)
{
    createWindows();
    ASSERT_FALSE(Form1->Port.IsOpen());
    click(button(GetParam().button));
    EXPECT_EQ(recorder.messages, QStringList{GetParam().message});
}

// On an open port whose line has failed (the adapter unplugged) the letter does
// not leave, and the box says so instead of the designed success.
TEST_P(PlainCommandTest, SaysTheCommandWasNotSentWhenTheOpenLineFailed)
{
    startConnected();
    sim->hangUp();
    click(button(GetParam().button));
    // The port still counts as open after the hang-up. That sets this case apart from the one
    // above, where a closed port leads to the success message.
    ASSERT_TRUE(Form1->Port.IsOpen());
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.messages[0].startsWith(QStringLiteral("The command was not sent")))
        << recorder.messages[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Eeprom, PlainCommandTest,
                         ::testing::Values(PlainCommandCase{"SaveToEeprom", 3, "M", kSavedToEeprom},
                                           PlainCommandCase{"LoadFromEeprom", 5, "L",
                                                            kLoadedFromEeprom}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, LoadFromEepromLeavesTheEditsAlone)
{
    fillRows(QStringLiteral("7"));
    click(button(5));
    // The command moves values inside the controller only; the edits show them after the next
    // read.
    EXPECT_EQ(rowTexts(), QStringList(19, QStringLiteral("7")));
}

struct AngleCase {
    const char *name;
    std::optional<std::uint8_t> angle; // nothing: the controller stays silent
    QString message;
};

class CurrentAngleTest : public MainWindowTest, public ::testing::WithParamInterface<AngleCase>
{
};

TEST_P(CurrentAngleTest, ShowsTheAnswer)
{
    fillRows(QStringLiteral("7"));
    // This asks whether an angle is given, not whether it differs from 0, so the "Zero" case also
    // takes this branch.
    if (GetParam().angle)
        sim->setAngle(*GetParam().angle);
    else
        sim->setFault(sim::Fault{.silent = true});

    click(button(4));
    // The silence was for the request under test only.
    ASSERT_TRUE(sim->waitForCommands(1, std::chrono::seconds(5)));
    sim->clearFaults();
    settle();

    // Two angle requests reached the controller, the click's and the one from settle(). sent()
    // leaves out the last, so exactly one must remain.
    EXPECT_EQ(sent(), Commands{"A"});
    EXPECT_EQ(recorder.messages, QStringList{GetParam().message});
    EXPECT_EQ(rowTexts(), QStringList(19, QStringLiteral("7")));
}

INSTANTIATE_TEST_SUITE_P(Replies, CurrentAngleTest,
                         ::testing::Values(AngleCase{"Zero", 0, QStringLiteral("Текущий угол: 0")},
                                           AngleCase{"Max", 255,
                                                     QStringLiteral("Текущий угол: 255")},
                                           AngleCase{"Silent", std::nullopt, kNoAnswer}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowTest, CurrentAngleWithNoPortOpenIsNoAnswer)
{
    createWindows();
    ASSERT_FALSE(Form1->Port.IsOpen());
    QElapsedTimer clock;
    clock.start();
    click(button(4));
    EXPECT_EQ(recorder.messages, QStringList{kNoAnswer});
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(WindowTest, ReadAndWriteAllWithNoPortOpenStopAtRow00)
{
    createWindows();
    click(button(1));
    EXPECT_EQ(recorder.messages, QStringList{kNoAnswer});
    recorder.clear();
    // With row 00 empty the write would end in the message about an invalid value and never get as
    // far as the port.
    Form1->Button8Click();
    click(button(2));
    EXPECT_EQ(recorder.messages, QStringList{kNoAnswer});
}

// --- typing ----------------------------------------------------------------

// One key event per character (QTest::keyClicks aborts on Cyrillic in Qt 6.4).
void typeText(QWidget *widget, const QString &text)
{
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

struct TypingCase {
    const char *name;
    int edit;
    QString typed;
    QString shown;
};

class TypingTest : public MainWindowTest, public ::testing::WithParamInterface<TypingCase>
{
};

// The gate box has to be on because a disabled edit takes no keys, and the edit of row 18 is one
// of the cases. The edits start empty, so the shown text is what was typed, cut at the limit.
TEST_P(TypingTest, StopsAtTheRowsLimit)
{
    checkGateBox();
    QLineEdit *e = edit(GetParam().edit);
    typeText(e, GetParam().typed);
    EXPECT_EQ(e->text(), GetParam().shown);
}

// Row 00 takes three characters, rows 11 and 18 take two. The limit counts characters and does not
// look at their kind, so of three Cyrillic letters the first two stay.
INSTANTIATE_TEST_SUITE_P(
    Rows, TypingTest,
    ::testing::Values(TypingCase{"Row00Three", 1, QStringLiteral("1234"), QStringLiteral("123")},
                      TypingCase{"Row11Two", 12, QStringLiteral("123"), QStringLiteral("12")},
                      TypingCase{"Row18Two", 19, QStringLiteral("999"), QStringLiteral("99")},
                      TypingCase{"Row11Cyrillic", 12, QStringLiteral("абв"), QStringLiteral("аб")}),
    [](const auto &info) { return std::string(info.param.name); });

// The typing limit must not cut what the program itself puts into an edit: "200" shown as "20"
// would be a wrong value, and a later write would send it. Row 18 reads device index 20.
TEST_F(MainWindowTest, AThreeDigitValueReadIntoATwoCharacterRowShowsInFull)
{
    checkGateBox();
    sim->setRam(11, 200);
    sim->setRam(20, 250);
    click(button(1));
    EXPECT_EQ(edit(12)->text(), "200");
    EXPECT_EQ(edit(19)->text(), "250");
}

TEST_F(MainWindowTest, TypingIntoAnOverlongValueCannotLengthenIt)
{
    sim->setRam(11, 200);
    click(button(1));
    ASSERT_EQ(edit(12)->text(), "200");

    // Typing still cannot make it longer; deleting a character is allowed.
    edit(12)->end(false);
    typeText(edit(12), QStringLiteral("5"));
    EXPECT_EQ(edit(12)->text(), "200");
    QTest::keyClick(edit(12), Qt::Key_Backspace);
    EXPECT_EQ(edit(12)->text(), "20");
}

} // namespace
