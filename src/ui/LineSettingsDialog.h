#pragma once
// The line settings dialog in the style of the Windows port properties page:
// bits per second, data bits, parity, stop bits, flow control, OK/Cancel, plus the
// device the port name resolves to and its state, and for a COMn name the serial
// devices present, one of which its link can be pointed at. It edits `dcb` and
// the link only on OK, the link first.

#include "platform/Dcb.h"
#include "platform/PortDevice.h"
#include "ui/LineChoices.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// True when the user confirmed; `dcb` then holds the new settings.
bool RunLineSettingsDialog(DCB &dcb, const PortDeviceInfo &device, QWidget *owner);

// The dialog itself, open for tests. It works on a copy of the DCB it starts from.
class LineSettingsDialog : public QDialog
{
    Q_OBJECT
  public:
    LineSettingsDialog(const DCB &dcb, const PortDeviceInfo &device, QWidget *owner = nullptr);

    // The starting DCB until an accepted OK, then that DCB with the choices
    // written in (ApplyChoices).
    const DCB &dcb() const { return dcb_; }

    // The choices the controls show now; nothing when the typed rate is no rate.
    std::optional<LineChoices> choices() const;

    // Closes with Accepted only while the typed rate is a rate and the chosen
    // device, if another than the link's, could be linked; otherwise stays open
    // (a failed link says why in a message).
    void accept() override;

    // Lists the serial devices present again, keeping the chosen one chosen.
    void refreshDevices();
    // What the link would lead to on OK: the chosen row's target; empty when the
    // name has no link to set.
    QString chosenTarget() const;

    QComboBox *baudRateBox() const { return baudRate_; }
    QComboBox *dataBitsBox() const { return dataBits_; }
    QComboBox *parityBox() const { return parity_; }
    QComboBox *stopBitsBox() const { return stopBits_; }
    QComboBox *flowControlBox() const { return flow_; }
    QLabel *deviceLabel() const { return device_; }
    QLabel *stateLabel() const { return state_; }
    QLabel *baudWarningLabel() const { return baudWarning_; }
    // Who the settings belong to when the port is a network address; hidden else.
    QLabel *networkLabel() const { return network_; }
    QPushButton *okButton() const { return ok_; }
    QGroupBox *deviceGroup() const { return deviceGroup_; }
    QTreeWidget *deviceList() const { return devices_; }
    QPushButton *refreshButton() const { return refresh_; }
    // A network address to link the name to instead of a listed device.
    QLineEdit *addressEdit() const { return address_; }

  private:
    void showChoices(const LineChoices &choices);
    void updateOk();

    void selectTarget(const QString &target);

    DCB dcb_;
    QString portName_;
    // The row chosen when the dialog opened; only another choice rewrites the link.
    QString initialTarget_;
    QGroupBox *deviceGroup_ = nullptr;
    QTreeWidget *devices_ = nullptr;
    QPushButton *refresh_ = nullptr;
    QLineEdit *address_ = nullptr;
    QComboBox *baudRate_ = nullptr;
    QComboBox *dataBits_ = nullptr;
    QComboBox *parity_ = nullptr;
    QComboBox *stopBits_ = nullptr;
    QComboBox *flow_ = nullptr;
    QLabel *device_ = nullptr;
    QLabel *state_ = nullptr;
    QLabel *baudWarning_ = nullptr;
    QLabel *network_ = nullptr;
    QPushButton *ok_ = nullptr;
};
