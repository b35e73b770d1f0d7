#pragma once
// The three real windows, created in start-up order, with the controller
// simulator on a real pseudo-terminal linked as COM1. Messages are recorded.

#include "TestCycleProbe.h"
#include "TestEnv.h"
#include "TurnstileSim.h"
#include "ui/Startup.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

// The main window's test cycle state, by its designed names.
inline TestCycleProbe CycleState()
{
    return TestCycleProbe(Form1->Cycle());
}

class WindowTest : public MorvalinTest
{
  protected:
    void SetUp() override
    {
        sim = std::make_unique<sim::TurnstileSim>();
        config->linkPort(QStringLiteral("COM1"), QString::fromStdString(sim->slavePath()));
    }

    void TearDown() override { destroyWindows(); }

    // Start-up as the program does it: the main window, its creation handler, the
    // port dialog (which restores the stored connection), the About box. What a
    // creation handler raises is recorded as a message.
    void createWindows() { windows.Create(); }
    void destroyWindows() { windows.Destroy(); }

    // Windows created and COM1 open at 9600 8N1, as after choosing it in the dialog.
    void startConnected()
    {
        createWindows();
        ASSERT_TRUE(Form1->Port.OpenPort(QStringLiteral("COM1"), TForm2::kModeDefinition));
    }

    void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    QPushButton *button(int n) const { return Form1->Button(n); }
    QLineEdit *edit(int n) const { return Form1->Edit(n); }
    QLabel *label(int n) const { return Form1->Label(n); }

    std::unique_ptr<sim::TurnstileSim> sim;
    WindowSet windows;
};
