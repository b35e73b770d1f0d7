#include "ui/Unit2.h"
#include "ui_Unit2.h"

#include "ui/Handlers.h"
#include "ui/Messages.h"
#include "ui/Unit1.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TForm2>())
{
    ui->setupUi(this);
    setFixedSize(size());
    move(309, 210); // its designed place on the screen

    // Switching a radio button on, by a click or by the program, runs its handler;
    // switching it off runs nothing.
    const auto onSwitchedOn = [this](QRadioButton *button, void (TForm2::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, handler](bool on) {
            if (on)
                Guarded([this, handler] { (this->*handler)(); })();
        });
    };
    onSwitchedOn(ui->RadioButton1, &TForm2::RadioButton1Click);
    onSwitchedOn(ui->RadioButton2, &TForm2::RadioButton2Click);
    onSwitchedOn(ui->RadioButton3, &TForm2::RadioButton3Click);
    onSwitchedOn(ui->RadioButton4, &TForm2::RadioButton4Click);

    connect(ui->Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    // OK and Cancel carry their modal result: the dialog closes after the handler in
    // every case, also after a message or an error.
    connect(ui->Button2, &QPushButton::clicked, this, [this] {
        Guarded([this] { Button2Click(); })();
        done(QDialog::Accepted);
    });
    connect(ui->Button3, &QPushButton::clicked, this, [this] {
        Guarded([this] { Button3Click(); })();
        done(QDialog::Rejected);
    });
}

TForm2::~TForm2() = default;

QRadioButton *TForm2::RadioButton(int n) const
{
    return findChild<QRadioButton *>(QStringLiteral("RadioButton%1").arg(n));
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // The dialog has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    // The buttons are no default buttons (none is drawn as one), so Qt gives Enter
    // to none of them; it presses the focused one, as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget());
            button && button->isEnabled() && button->window() == this) {
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TForm2::switchRadioButtonsOff()
{
    for (int n = 1; n <= 4; ++n) {
        QRadioButton *button = RadioButton(n);
        // An exclusive group never lets its last button go off by itself.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

void TForm2::showConnected()
{
    Form1->setWindowTitle(Msg::CaptionPrefix + PortName + QStringLiteral(", ") +
                          QString::number(Form1->Port.GetBaudRate()));
    // Once the caption says where the window is connected; after the dialog
    // or the start-up that opened the port, not inside it.
    QMetaObject::invokeMethod(
        Form1, [] { Form1->OfferPendingRestore(); }, Qt::QueuedConnection);
}

void TForm2::showNoPort()
{
    Form1->setWindowTitle(Msg::CaptionPrefix + Msg::ChoosePort);
}

void TForm2::FormCreate()
{
    KeyPath = kStoreKeyPath;
    // The state with no port comes first: when loading the stored settings raises,
    // the window says to choose a port and OK asks for one.
    PortName = QStringLiteral("NULL");
    showNoPort();
    Form1->Port.LoadDcb(KeyPath);
    PortName = Form1->Port.LoadPortName(KeyPath);
    if (PortName == QStringLiteral("NULL")) {
        switchRadioButtonsOff();
        showNoPort();
        return;
    }
    // Exact, case-sensitive matches: "com1" or "COM5" switch no button on.
    for (int n = 1; n <= 4; ++n) {
        if (PortName == QStringLiteral("COM%1").arg(n))
            RadioButton(n)->setChecked(true);
    }
    Form1->Port.OpenPortStored(PortName);
    showConnected();
}

void TForm2::RadioButton1Click()
{
    PortName = QStringLiteral("COM1");
}

void TForm2::RadioButton2Click()
{
    PortName = QStringLiteral("COM2");
}

void TForm2::RadioButton3Click()
{
    PortName = QStringLiteral("COM3");
}

void TForm2::RadioButton4Click()
{
    PortName = QStringLiteral("COM4");
}

void TForm2::Button1Click()
{
    Form1->Port.ShowConfigDialog(PortName, this);
}

void TForm2::Button2Click()
{
    if (PortName == QStringLiteral("NULL")) {
        ShowMessage(Msg::ChoosePort);
        return;
    }
    Form1->Port.ClosePort();
    bool ok;
    if (Form1->Port.GetBaudRate() == 0)
        ok = Form1->Port.OpenPort(PortName, kModeDefinition);
    else
        ok = Form1->Port.OpenPortStored(PortName);
    if (ok) {
        Form1->Port.SavePortName(PortName, KeyPath);
        Form1->Port.SaveDcb(KeyPath);
        showConnected();
    } else {
        switchRadioButtonsOff();
        ShowMessage(PortName + Msg::Unable);
        showNoPort();
    }
}

void TForm2::UsePort(const QString &name, const LineChoices &choices)
{
    switchRadioButtonsOff();
    for (int n = 1; n <= 4; ++n) {
        if (name == QStringLiteral("COM%1").arg(n))
            RadioButton(n)->setChecked(true);
    }
    PortName = name;
    // What "Settings" and its OK do to the held DCB: with none held it starts
    // from the program's default line; the choices go in, every other member
    // stays as it was.
    DCB dcb = Form1->Port.Dcb();
    if (dcb.BaudRate == 0) {
        dcb.DCBlength = sizeof(DCB);
        BuildCommDCB(kModeDefinition, dcb);
    }
    ApplyChoices(dcb, choices);
    Form1->Port.Dcb() = dcb;
    Button2Click();
}

void TForm2::Button3Click()
{
    if (Form1->Port.GetBaudRate() == 0)
        switchRadioButtonsOff();
}
