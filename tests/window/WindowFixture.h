#pragma once
// The three real windows, created in start-up order, with the controller
// simulator on a real pseudo-terminal linked as COM1. Messages are recorded.

#include "TestEnv.h"
#include "TurnstileSim.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

class WindowTest : public MorvalinTest {
protected:
    void SetUp() override
    {
        sim = std::make_unique<sim::TurnstileSim>();
        config->linkPort(QStringLiteral("COM1"), QString::fromStdString(sim->slavePath()));
    }

    void TearDown() override { destroyWindows(); }

    // Start-up: the main window, its creation handler, the port dialog (which
    // restores the stored connection), the About box.
    void createWindows()
    {
        form1 = std::make_unique<TForm1>();
        Form1 = form1.get();
        Form1->FormCreate();
        form2 = std::make_unique<TForm2>(Form1);
        Form2 = form2.get();
        Form2->FormCreate();
        form3 = std::make_unique<TForm3>(Form1);
        Form3 = form3.get();
    }

    void destroyWindows()
    {
        Form3 = nullptr;
        Form2 = nullptr;
        form3.reset();
        form2.reset();
        Form1 = nullptr;
        form1.reset();
    }

    // Windows created and COM1 open at 9600 8N1, as after choosing it in the dialog.
    void startConnected()
    {
        createWindows();
        ASSERT_TRUE(Form1->Port.OpenPort(QStringLiteral("COM1"), TForm2::kModeDefinition));
    }

    void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A disabled control takes no click; the handler is run the way its click would.
    QPushButton *button(int n) const { return Form1->Button(n); }
    QLineEdit *edit(int n) const { return Form1->Edit(n); }
    QLabel *label(int n) const { return Form1->Label(n); }

    std::unique_ptr<sim::TurnstileSim> sim;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm3> form3;
};
