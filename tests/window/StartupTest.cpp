// Start-up as the entry point does it, the two dialogs the main window shows,
// the About box, Exit, and what becomes of an exception raised in a handler.
#include "WindowFixture.h"

#include "ui/Handlers.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace
{

const QString kKey = QStringLiteral("Software\\Morvalin");

class StartupTest : public WindowTest
{
  protected:
    // Stores `port` with the line settings of an opened COM1, as an earlier run
    // that chose it would have, then starts anew.
    void storeAndRestart(const QString &port)
    {
        createWindows();
        ASSERT_TRUE(Form1->Port.OpenPort(QStringLiteral("COM1"), TForm2::kModeDefinition));
        Form1->Port.SaveDcb(kKey);
        Form1->Port.SavePortName(port, kKey);
        destroyWindows();
        recorder.clear();
        createWindows();
    }

    // Runs `open`, which should show a modal window; that window is closed as soon
    // as it is up. Returns the window that was modal then (nullptr if none).
    QWidget *closeModalShownBy(const std::function<void()> &open, bool *wasModal = nullptr)
    {
        QPointer<QWidget> seen;
        bool modal = false;
        QObject context; // cancels the shot if nothing modal ever ran it
        QTimer::singleShot(0, &context, [&] {
            seen = QApplication::activeModalWidget();
            if (seen) {
                modal = seen->isModal() && seen->isVisible();
                seen->close();
            }
        });
        open();
        if (wasModal)
            *wasModal = modal;
        return seen;
    }

    QAction *action(const char *name) const { return Form1->findChild<QAction *>(name); }
};

TEST_F(StartupTest, WithNothingStoredTheCaptionAsksForAPort)
{
    createWindows();
    EXPECT_EQ(Form1->windowTitle(), "Morvalin: Выберите порт!");
    EXPECT_FALSE(Form1->Port.IsOpen());
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_TRUE(sim->received().empty());
}

TEST_F(StartupTest, AStoredPortThatCannotOpenStillShowsItsNameAndRateWithoutAMessage)
{
    storeAndRestart(QStringLiteral("COM2")); // linked to a path that does not exist
    EXPECT_EQ(Form1->windowTitle(), "Morvalin: COM2, 9600");
    EXPECT_FALSE(Form1->Port.IsOpen());
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(StartupTest, AStoredPortIsReopenedAndWorks)
{
    storeAndRestart(QStringLiteral("COM1"));
    EXPECT_EQ(Form1->windowTitle(), "Morvalin: COM1, 9600");
    ASSERT_TRUE(Form1->Port.IsOpen());
    sim->setRam(0, 77);
    click(button(1));
    EXPECT_EQ(edit(1)->text(), "77");
    EXPECT_TRUE(recorder.messages.isEmpty());
}

// The dialogs belong to the main window alone: they stay on top of it and go
// with it, and no pointer to any of the three outlives its window.
TEST_F(StartupTest, TheDialogsGoWithTheMainWindow)
{
    createWindows();
    EXPECT_EQ(Form2->parentWidget(), Form1);
    EXPECT_EQ(Form3->parentWidget(), Form1);
    const QPointer<QWidget> form2 = Form2;
    const QPointer<QWidget> form3 = Form3;
    destroyWindows();
    EXPECT_TRUE(form2.isNull());
    EXPECT_TRUE(form3.isNull());
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Form2, nullptr);
    EXPECT_EQ(Form3, nullptr);
}

TEST_F(StartupTest, ExitClosesTheWindowAndLeavesThePortAlone)
{
    startConnected();
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    action("Exit1")->trigger();
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_TRUE(recorder.messages.isEmpty());
}

// A control of the main window (a button clicked or a menu item chosen) and the
// dialog it shows modally.
struct ModalCase {
    const char *control;
    QWidget *(*dialog)();
};

void PrintTo(const ModalCase &c, std::ostream *os)
{
    *os << c.control;
}

class ModalDialogs : public StartupTest, public ::testing::WithParamInterface<ModalCase>
{
};

TEST_P(ModalDialogs, AreShownModallyAndClosedAgain)
{
    createWindows();
    const char *control = GetParam().control;
    QWidget *dialog = GetParam().dialog();
    bool modal = false;
    const auto use = [&] {
        if (auto *b = Form1->findChild<QPushButton *>(control))
            click(b);
        else
            action(control)->trigger();
    };
    EXPECT_EQ(closeModalShownBy(use, &modal), dialog);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(dialog->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ModalDialogs,
    ::testing::Values(ModalCase{"Button7", []() -> QWidget * { return Form2; }},
                      ModalCase{"ConnectToPort1", []() -> QWidget * { return Form2; }},
                      ModalCase{"About1", []() -> QWidget * { return Form3; }}),
    [](const auto &info) { return std::string(info.param.control); });

// The box closes only by its close box (and the window manager's Alt+F4).
TEST_F(StartupTest, AboutBoxStaysOpenOnEscapeAndClosesByItsCloseBox)
{
    createWindows();
    bool stayed = false;
    bool closed = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        if (QApplication::activeModalWidget() != Form3)
            return;
        QTest::keyClick(Form3, Qt::Key_Escape);
        stayed = Form3->isVisible();
        closed = Form3->close();
    });
    action("About1")->trigger();
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(Form3->isVisible());
}

// A real box, not the recorder: a name that looks like markup shows as written.
TEST_F(StartupTest, MessageBoxesShowTheirTextAsPlainText)
{
    MessagePresenter recording = SetMessagePresenter({});
    struct Restore {
        MessagePresenter p;
        ~Restore() { SetMessagePresenter(std::move(p)); }
    } restore{std::move(recording)};

    for (const auto show : {&ShowMessage, &ShowException}) {
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        QObject context;
        QTimer::singleShot(0, &context, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                format = box->textFormat();
                box->accept();
            }
        });
        show("<b>COM1</b> UNABLE!");
        EXPECT_EQ(shown, "<b>COM1</b> UNABLE!");
        EXPECT_EQ(format, Qt::PlainText);
    }
}

TEST_F(StartupTest, AboutBox)
{
    createWindows();
    EXPECT_EQ(Form3->windowTitle(), "About");
    EXPECT_EQ(Form3->size(), QSize(274, 189));
    EXPECT_EQ(Form3->minimumSize(), Form3->maximumSize()) << "a dialog border does not resize";
    auto *title = Form3->findChild<QLabel *>("Label1");
    auto *version = Form3->findChild<QLabel *>("StaticText1");
    ASSERT_TRUE(title && version);
    EXPECT_EQ(title->text(), "SETTINGS");
    EXPECT_EQ(version->text(), "Version 1.03");
    EXPECT_EQ(title->pos(), QPoint(56, 40));
    EXPECT_EQ(version->pos(), QPoint(32, 128));
    EXPECT_TRUE(Form3->findChildren<QPushButton *>().isEmpty());
    EXPECT_FALSE(Form3->isVisible());
}

// The handler runs from the event loop, as a click's does; the loop must neither
// end nor skip the next event.
TEST_F(StartupTest, AnExceptionInAHandlerIsReportedAndTheProgramGoesOn)
{
    bool nextRan = false;
    QObject context;
    QTimer::singleShot(0, &context, Guarded([] { throw std::runtime_error("Fehler im Handler"); }));
    QTimer::singleShot(0, &context, [&] { nextRan = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return nextRan; }, 5000));
    EXPECT_EQ(recorder.messages, QStringList{"Fehler im Handler"});
}

// The store raises its error inside the port dialog's OK; the main window's
// handler that showed the dialog reports it and the window goes on working.
TEST_F(StartupTest, AStoreErrorWhileConnectingIsReportedAndTheWindowGoesOn)
{
    createWindows();
    const QByteArray garbage = "this is no registry file\n";
    {
        QFile f(config->registryFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }

    QObject context;
    QTimer::singleShot(0, &context, [] {
        if (QApplication::activeModalWidget() != Form2)
            return;
        QTest::mouseClick(Form2->RadioButton(1), Qt::LeftButton);
        QTest::mouseClick(Form2->findChild<QPushButton *>("Button2"), Qt::LeftButton);
    });
    click(button(7));

    ASSERT_EQ(recorder.messages.size(), 1) << recorder.messages.join('|').toStdString();
    EXPECT_TRUE(recorder.messages.front().contains("registry.reg"))
        << recorder.messages.front().toStdString();
    EXPECT_FALSE(Form2->isVisible());
    QFile f(config->registryFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage) << "an unreadable store is never overwritten";

    recorder.clear();
    sim->setAngle(9);
    click(button(4));
    EXPECT_EQ(recorder.messages, QStringList{"Текущий угол: 9"});
}

} // namespace
