// The status bar under the main window, each state brought about for real: a
// missing device, a port held by another program, no permission, a line that
// hangs up in the middle of reading all, and the device coming back.

#include "HeldTerminal.h"
#include "PortDialogFixture.h"
#include "Waiting.h"
#include "texts/PortTexts.h"
#include "ui/PortStatus.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTextDocumentFragment>
#include <QTimer>
#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{

using ::testing::HasSubstr;
using ::testing::StartsWith;

const QString kNoAnswer = QStringLiteral("Нет ответа от турникета!");

class LinkStatus : public PortDialogTest
{
  protected:
    std::string status() const { return Form1->LinkStatus()->text().toStdString(); }
    QString pts() const { return QString::fromStdString(sim->slavePath()); }
    QString missing() const { return config->path() + "/no-such-device"; }
    // The status bar's head for COM1 on `device` at 9600 8N1.
    static std::string head(const QString &name, const QString &device)
    {
        return (name + " → " + device + " · 9600 8N1 · ").toStdString();
    }
};

TEST_F(LinkStatus, SaysNothingIsChosenAtAFirstStart)
{
    createWindows();
    EXPECT_EQ(status(), "No port chosen");
    EXPECT_TRUE(Form1->statusBar()->isVisibleTo(Form1));
}

TEST_F(LinkStatus, ShowsTheOpenPortAfterTheDialogsOk)
{
    createWindows();
    clickRadio(1);
    clickOk();
    EXPECT_EQ(status(), head("COM1", pts()) + "open");
}

// The caption reads as designed; the status bar says why the port is not open.
TEST_F(LinkStatus, StartUpSaysTheStoredDeviceIsMissing)
{
    storeChoiceThroughDialog(1);
    config->linkPort("COM1", missing());
    createWindows();
    EXPECT_EQ(caption(), "Morvalin: COM1, 9600");
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(status(), head("COM1", missing()) + "not open: the device " +
                            missing().toStdString() + " is missing");
}

TEST_F(LinkStatus, StartUpNamesTheProgramThatHoldsThePort)
{
    storeChoiceThroughDialog(1);
    const HeldTerminal held;
    const BareTerminal &terminal = held.terminal;
    config->linkPort("COM1", terminal.path());
    ASSERT_TRUE(held.held());
    createWindows();
    EXPECT_EQ(caption(), "Morvalin: COM1, 9600");
    EXPECT_THAT(status(), StartsWith(head("COM1", terminal.path()) + "not open: the device " +
                                     terminal.path().toStdString() + " is busy: in use by flock"));
    EXPECT_THAT(status(), HasSubstr(QString("(pid %1)").arg(held.holder.pid()).toStdString()));
}

// The designed box stays exactly as it is; the status bar adds the reason.
TEST_F(LinkStatus, AFailedOkKeepsUnableAndNamesTheReason)
{
    createWindows();
    clickRadio(3);
    clickOk();
    EXPECT_EQ(recorder.messages, QStringList{"COM3 UNABLE!"});
    EXPECT_EQ(caption(), kChoosePortCaption);
    EXPECT_EQ(status(), head("COM3", missing()) + "not open: the device " +
                            missing().toStdString() + " is missing");
}

// Root opens whatever the mode says, so this runs as a user without privileges
// (the test command arranges one).
TEST_F(LinkStatus, NoPermissionGivesTheAdviceOfTheLineSettingsDialog)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores file modes";
    storeChoiceThroughDialog(1);
    const BareTerminal terminal;
    config->linkPort("COM1", terminal.path());
    ASSERT_EQ(chmod(QFile::encodeName(terminal.path()).constData(), 0), 0);
    const PortDeviceInfo probed = ProbePort("COM1");
    ASSERT_EQ(probed.state, PortState::PermissionDenied);
    createWindows();
    EXPECT_EQ(status(),
              head("COM1", terminal.path()) + "not open: " + PortStateText(probed).toStdString());
    EXPECT_THAT(status(), HasSubstr("not open: no access to " + terminal.path().toStdString()));
}

// Unplugged in the middle of reading all: one box, the status bar says the
// device is gone; commands fail as designed while it is; when it comes back
// (another terminal, COM1 linked to it) the port reopens by itself without
// sending a byte, and reading all works again.
TEST_F(LinkStatus, HangUpMidReadAllThenTheDeviceComesBack)
{
    startConnected();
    sim->hangUpAtCommand(6);
    Form1->Button1Click();
    EXPECT_EQ(recorder.messages, QStringList{kNoAnswer});
    const std::string gone =
        head("COM1", pts()) + "device gone (hung up); it will be reopened when it returns";
    EXPECT_EQ(status(), gone);
    EXPECT_FALSE(Form1->LinkStatus()->watchedFolders().isEmpty());

    recorder.clear();
    Form1->Button4Click();
    EXPECT_EQ(recorder.messages, QStringList{kNoAnswer});
    EXPECT_EQ(status(), gone);

    auto back = std::make_unique<sim::TurnstileSim>();
    for (int row = 0; row < 16; ++row)
        back->setRam(row, static_cast<std::uint8_t>(100 + row));
    const QString again = QString::fromStdString(back->slavePath());
    config->linkPort("COM1", again);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Form1->Port.IsOpen() && !Form1->Port.IsHungUp(); }, 5000))
        << status();
    EXPECT_EQ(status(), head("COM1", again) + "open again: the device came back");
    EXPECT_TRUE(Form1->LinkStatus()->watchedFolders().isEmpty());
    EXPECT_TRUE(back->received().empty());

    recorder.clear();
    Form1->Button1Click();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(edit(row + 1)->text(), QString::number(100 + row)) << row;
}

// A device that comes back but cannot be opened yet (another program took it)
// is waited for further, with the reason shown.
TEST_F(LinkStatus, ADeviceBackButBusyIsWaitedFor)
{
    startConnected();
    sim->hangUp();
    Form1->Button4Click();
    ASSERT_THAT(status(), HasSubstr("device gone"));

    const HeldTerminal held;
    const BareTerminal &back = held.terminal;
    ASSERT_TRUE(held.held());
    config->linkPort("COM1", back.path());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Form1->LinkStatus()->text().contains("back, but the device " + back.path() +
                                                        " is busy");
        },
        5000))
        << status();
    EXPECT_FALSE(Form1->Port.IsOpen());
    EXPECT_FALSE(Form1->LinkStatus()->watchedFolders().isEmpty());
}

// The status bar leads with the state and what helps, cut at its width with "…";
// its tooltip holds the whole text and wraps; a click opens the line settings
// dialog, which gives the diagnosis in full.
TEST_F(LinkStatus, TheReasonLeadsIsCutAtTheEdgeAndAClickShowsItAll)
{
    storeChoiceThroughDialog(1);
    const HeldTerminal held;
    const BareTerminal &terminal = held.terminal;
    config->linkPort("COM1", terminal.path());
    ASSERT_TRUE(held.held());
    createWindows();
    Form1->show();
    QLabel *label = Form1->LinkStatus()->label();
    const QString whole = Form1->LinkStatus()->text();
    EXPECT_THAT(label->text().toStdString(),
                StartsWith("COM1 not open: the device " + terminal.path().toStdString() +
                           " is busy: in use by flock"));

    label->resize(160, label->height());
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_TRUE(Qt::mightBeRichText(label->toolTip())) << "only a rich text tip wraps";
    // The tip breaks the line where it wraps; nothing else is changed.
    QString tipText = QTextDocumentFragment::fromHtml(label->toolTip()).toPlainText();
    tipText.replace(QChar(QChar::LineSeparator), u' ').replace(u'\n', u' ');
    EXPECT_EQ(tipText.toStdString(), whole.toStdString());

    QString shown;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<LineSettingsDialog *>(w);
            if (dialog && dialog->isVisible()) {
                watch.stop();
                shown = dialog->stateLabel()->text();
                dialog->reject();
            }
        }
    });
    watch.start();
    QTest::mouseClick(label, Qt::LeftButton);
    watch.stop();
    EXPECT_THAT(shown.toStdString(), HasSubstr(" is busy: in use by flock"));
    EXPECT_THAT(shown.toStdString(), HasSubstr(std::to_string(held.holder.pid())));
}

// The status bar's tooltip wraps at 80 characters, broken at spaces, and holds
// the whole text: a short one stays one line (Qt would narrow it to a column),
// a long one is broken, a word longer than a line keeps a line of its own.
TEST(StatusTip, WrapsAtEightyColumnsAndKeepsTheWholeText)
{
    const QString advice = QStringLiteral(
        "COM1 → /dev/ttyUSB0 · 9600 8N1 · not open: Permission denied: ask the device's owner "
        "(root) or add a udev rule that gives you access; no group would help (root:tty, mode "
        "0620)");
    const QString stable =
        QStringLiteral("COM1 → /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K2XYZ-if00-port0-"
                       "and-a-name-longer-than-a-line · gone");
    const struct {
        QString text;
        int lines;
    } cases[] = {
        {QStringLiteral("COM1 → /dev/pts/3 · 9600 8N1 · open"), 1},
        {advice, 3},
        {stable, 3},
        {QStringLiteral("not open: <b>&amp; a device's name</b>"), 1},
    };
    for (const auto &c : cases) {
        const QString tip = WrappedTipText(c.text);
        EXPECT_TRUE(Qt::mightBeRichText(tip)) << tip.toStdString();
        const QStringList lines = QTextDocumentFragment::fromHtml(tip).toPlainText().split(u'\n');
        EXPECT_EQ(lines.size(), c.lines) << tip.toStdString();
        EXPECT_EQ(lines.join(u' '), c.text);
        for (const QString &line : lines) {
            if (line.contains(u' ')) {
                EXPECT_LE(line.size(), kTipColumnCount) << line.toStdString();
            }
        }
    }
}

// An adapter pulled while nothing is sent is seen at once, not at the next
// command; the device is then awaited back and reopened as after a hang-up in a
// command.
TEST_F(LinkStatus, AnIdleWindowSeesTheDeviceGoAtOnce)
{
    startConnected();
    ASSERT_THAT(status(), HasSubstr("· open"));
    sim->hangUp();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Form1->LinkStatus()->text().contains("device gone"); }, 5000))
        << status();
    EXPECT_TRUE(Form1->Port.IsHungUp());
    EXPECT_FALSE(Form1->LinkStatus()->watchedFolders().isEmpty());
    EXPECT_TRUE(recorder.messages.isEmpty());

    auto back = std::make_unique<sim::TurnstileSim>();
    config->linkPort("COM1", QString::fromStdString(back->slavePath()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Form1->Port.IsOpen() && !Form1->Port.IsHungUp(); }, 5000))
        << status();
    // Watched again once back: a second pull is seen as the first was.
    back->hangUp();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Form1->LinkStatus()->text().contains("device gone"); }, 5000))
        << status();
}

// Input that arrives while the window is idle (a reply too late for its
// command) is dropped as it comes, so that it cannot keep waking the window,
// and the line stays open.
TEST_F(LinkStatus, InputWhileIdleIsDroppedAndTheLineStaysOpen)
{
    startConnected();
    sim->setFault(sim::Fault{.lateMs = 150});
    Form1->Button4Click(); // times out after 100 ms; the reply comes later
    EXPECT_EQ(recorder.messages, QStringList{kNoAnswer});
    // While the window's events are held, the late reply waits in the line.
    const int handle = FindOwnDescriptor(pts());
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(WaitForUnread(handle, 1, std::chrono::seconds(5), WhileWaiting::HoldEvents));
    int pending = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            ioctl(handle, FIONREAD, &pending);
            return pending == 0;
        },
        2000));
    EXPECT_THAT(status(), HasSubstr("· open"));
    EXPECT_FALSE(Form1->Port.IsHungUp());
}

} // namespace
