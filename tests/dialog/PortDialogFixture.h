#pragma once
// The port selection dialog among the real windows: its controls clicked as the
// technician clicks them, the store file read as bytes, and a second controller
// on a pseudo-terminal of its own for a second port.

#include "WindowFixture.h"
#include "platform/PortDevice.h"
#include "platform/RegistryFile.h"
#include "ui/LineSettingsDialog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <unistd.h>

inline const QString kChoosePortCaption = QStringLiteral("Morvalin: Выберите порт!");
inline const QString kMorvalinKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Morvalin");
// The angles the two controllers answer, so that a read tells which line is open.
inline constexpr int kSimAngle = 37;
inline constexpr int kSim2Angle = 52;
inline const QByteArray kStored9600 = QByteArrayLiteral("\"BaudRate\"=hex:00,00,00,00,00,c0,c2,40");

// Holds a port open as another program would, until released.
class PortHolder
{
  public:
    explicit PortHolder(const QString &name) : fd_(OpenPortDevice(name)) {}
    ~PortHolder() { release(); }
    PortHolder(const PortHolder &) = delete;
    PortHolder &operator=(const PortHolder &) = delete;
    bool holds() const { return fd_ >= 0; }
    void release()
    {
        ClosePortDevice(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

class PortDialogTest : public WindowTest
{
  protected:
    // A second controller, reachable as `name`, answering a different angle than
    // the first, so a read tells which line the program is on.
    void linkSecondSim(const QString &name)
    {
        if (!sim2) {
            sim2 = std::make_unique<sim::TurnstileSim>();
            sim2->setAngle(kSim2Angle);
        }
        config->linkPort(name, QString::fromStdString(sim2->slavePath()));
    }
    void linkFirstSim(const QString &name)
    {
        config->linkPort(name, QString::fromStdString(sim->slavePath()));
    }

    QPushButton *dialogButton(int n) const
    {
        return Form2->findChild<QPushButton *>(QStringLiteral("Button%1").arg(n));
    }

    // Shows the dialog unless it is showing; the dialog keeps its state between showings.
    void openDialog()
    {
        if (!Form2->isVisible()) {
            Form2->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
        }
    }
    void clickRadio(int n)
    {
        openDialog();
        click(Form2->RadioButton(n));
    }
    void clickSettings()
    {
        openDialog();
        click(dialogButton(1));
    }
    void clickOk()
    {
        openDialog();
        click(dialogButton(2));
    }
    void clickCancel()
    {
        openDialog();
        click(dialogButton(3));
    }

    // The four radio buttons as "0100" (RadioButton2 on).
    QString radiosOn() const
    {
        QString state;
        for (int n = 1; n <= 4; ++n)
            state += Form2->RadioButton(n)->isChecked() ? '1' : '0';
        return state;
    }

    // After a start-up with nothing stored: COM<n> clicked and OK, windows gone,
    // the choice left in the store as a technician leaves it.
    void storeChoiceThroughDialog(int n)
    {
        createWindows();
        clickRadio(n);
        clickOk();
        ASSERT_TRUE(Form1->Port.IsOpen());
        destroyWindows();
        recorder.clear();
    }

    QString caption() const { return Form1->windowTitle(); }
    QByteArray storeBytes() const
    {
        QFile file(config->registryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeStore(const QByteArray &text) const
    {
        QFile file(config->registryFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }
    // The stored port name's line, e.g. "Port"="COM2".
    static QByteArray portLine(const QString &name) { return "\"Port\"=\"" + name.toUtf8() + "\""; }

    // The controller's current angle read through the main window's command, or
    // the message that command showed instead.
    QString angleThroughForm1()
    {
        recorder.clear();
        Form1->Button4Click();
        return recorder.messages.isEmpty() ? QString() : recorder.messages.last();
    }
    static QString angleText(int angle) { return Msg::CurrentAngle + QString::number(angle); }

    // Runs `action` on the line settings dialog once the Settings button has shown
    // it modally, so that no dialog is ever left blocking the test. When it
    // `mustAppear` and none does within a few seconds, the test fails. Keep the
    // returned timer alive for the click.
    std::unique_ptr<QTimer> onLineSettingsDialog(std::function<void(LineSettingsDialog *)> action,
                                                 bool mustAppear = true)
    {
        auto timer = std::make_unique<QTimer>();
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        timer->setInterval(20);
        QTimer *raw = timer.get();
        QObject::connect(raw, &QTimer::timeout, [this, raw, waited, action, mustAppear] {
            for (LineSettingsDialog *dialog : Form2->findChildren<LineSettingsDialog *>()) {
                if (dialog->isVisible()) {
                    raw->stop();
                    action(dialog);
                    return;
                }
            }
            if (waited->elapsed() > 5000) {
                raw->stop();
                if (mustAppear)
                    ADD_FAILURE() << "no line settings dialog appeared";
            }
        });
        timer->start();
        return timer;
    }

    void SetUp() override
    {
        WindowTest::SetUp();
        sim->setAngle(kSimAngle);
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        sim2.reset();
    }

    std::unique_ptr<sim::TurnstileSim> sim2;
};
