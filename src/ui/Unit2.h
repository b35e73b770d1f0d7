#pragma once
// TForm2, the port selection dialog. It also restores the stored connection at
// start-up, and it alone writes the main window's caption, which is how the
// program shows the connection state.

#include "platform/ModeText.h"
#include "texts/Texts.h"
#include "ui/LineChoices.h"

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui
{
class TForm2;
}
class QRadioButton;

class TForm2 : public QDialog
{
    Q_OBJECT
  public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    // Creation handler: loads the stored settings into Form1's Port, opens the
    // stored port and writes the main window's caption.
    void FormCreate();

    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void Button1Click(); // Settings
    void Button2Click(); // OK
    void Button3Click(); // Cancel

    QRadioButton *RadioButton(int n) const;

    // Makes `name` with `choices` the main window's connection by the dialog's
    // own path: the choices go into the held line settings as "Settings" puts
    // them there, then OK opens the port, stores it and writes the caption (or
    // says "UNABLE!"). The radio button of a COM1..COM4 name is switched on.
    void UsePort(const QString &name, const LineChoices &choices);

    QString KeyPath;
    QString PortName;

    // The line settings the program opens a port with when none are held.
    static inline const QString &kModeDefinition = kDefaultModeDefinition;

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void switchRadioButtonsOff();
    void showConnected();
    void showNoPort();

    std::unique_ptr<Ui::TForm2> ui;
};

extern TForm2 *Form2;
