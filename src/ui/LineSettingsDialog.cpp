#include "ui/LineSettingsDialog.h"
#include "ui/LineChoices.h"

#include "platform/NetAddress.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace
{

// The rates the Windows page lists; any other positive rate can be typed.
constexpr DWORD kListedRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,
                                  14400, 19200, 38400, 57600, 115200, 128000, 256000};

// Selects the item whose data is `value`; the first item when none has it.
void selectData(QComboBox *box, int value)
{
    const int index = box->findData(value);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

LineSettingsDialog::LineSettingsDialog(const DCB &dcb, const PortDeviceInfo &device, QWidget *owner)
    : QDialog(owner), dcb_(dcb)
{
    setWindowTitle(device.name + QStringLiteral(" Properties"));

    device_ = new QLabel(QStringLiteral("Device: ") + device.devicePath, this);
    device_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    state_ = new QLabel(QStringLiteral("State: ") + PortStateText(device), this);
    state_->setWordWrap(true);
    // Wide enough for the usual reasons ("Busy: in use by ...") on one line.
    state_->setMinimumWidth(320);
    network_ = new QLabel(this);
    network_->setWordWrap(true);
    const NetAddressParse address = ParseNetAddress(device.devicePath.toStdString());
    if (address.address && address.address->scheme == NetScheme::RawTcp)
        network_->setText(QStringLiteral("Raw TCP carries only the data: these settings belong "
                                         "to the device server and are set there."));
    else if (address.address)
        network_->setText(QStringLiteral("These settings are sent to the device server "
                                         "(RFC 2217)."));
    network_->setVisible(address.address.has_value());

    baudRate_ = new QComboBox(this);
    baudRate_->setEditable(true);
    baudRate_->setInsertPolicy(QComboBox::NoInsert);
    for (DWORD rate : kListedRates)
        baudRate_->addItem(QString::number(rate));
    // Digits only while typing; whether they make a rate decides the OK button.
    baudRate_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,10}")), baudRate_));

    dataBits_ = new QComboBox(this);
    for (int bits = 5; bits <= 8; ++bits)
        dataBits_->addItem(QString::number(bits), bits);

    parity_ = new QComboBox(this);
    parity_->addItem(QStringLiteral("None"), NOPARITY);
    parity_->addItem(QStringLiteral("Odd"), ODDPARITY);
    parity_->addItem(QStringLiteral("Even"), EVENPARITY);
    parity_->addItem(QStringLiteral("Mark"), MARKPARITY);
    parity_->addItem(QStringLiteral("Space"), SPACEPARITY);

    stopBits_ = new QComboBox(this);
    stopBits_->addItem(QStringLiteral("1"), ONESTOPBIT);
    stopBits_->addItem(QStringLiteral("1.5"), ONE5STOPBITS);
    stopBits_->addItem(QStringLiteral("2"), TWOSTOPBITS);

    flow_ = new QComboBox(this);
    flow_->addItem(QStringLiteral("Xon / Xoff"), static_cast<int>(FlowControl::XonXoff));
    flow_->addItem(QStringLiteral("Hardware"), static_cast<int>(FlowControl::Hardware));
    flow_->addItem(QStringLiteral("None"), static_cast<int>(FlowControl::None));

    auto *group = new QGroupBox(QStringLiteral("Port Settings"), this);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("&Bits per second:"), baudRate_);
    form->addRow(QStringLiteral("&Data bits:"), dataBits_);
    form->addRow(QStringLiteral("&Parity:"), parity_);
    form->addRow(QStringLiteral("&Stop bits:"), stopBits_);
    form->addRow(QStringLiteral("&Flow control:"), flow_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &LineSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LineSettingsDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(device_);
    layout->addWidget(state_);
    layout->addWidget(network_);
    layout->addWidget(group);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    showChoices(ChoicesFromDcb(dcb_));
    connect(baudRate_, &QComboBox::editTextChanged, this, &LineSettingsDialog::updateOk);
    updateOk();
}

void LineSettingsDialog::showChoices(const LineChoices &choices)
{
    const QString rate = QString::number(choices.baudRate);
    const int listed = baudRate_->findText(rate);
    if (listed >= 0)
        baudRate_->setCurrentIndex(listed);
    else
        baudRate_->setEditText(rate);
    selectData(dataBits_, choices.byteSize);
    selectData(parity_, choices.parity);
    selectData(stopBits_, choices.stopBits);
    selectData(flow_, static_cast<int>(choices.flow));
}

std::optional<LineChoices> LineSettingsDialog::choices() const
{
    const std::optional<DWORD> rate = ParseBaudRate(baudRate_->currentText());
    if (!rate)
        return std::nullopt;
    LineChoices c;
    c.baudRate = *rate;
    c.byteSize = static_cast<BYTE>(dataBits_->currentData().toInt());
    c.parity = static_cast<BYTE>(parity_->currentData().toInt());
    c.stopBits = static_cast<BYTE>(stopBits_->currentData().toInt());
    c.flow = static_cast<FlowControl>(flow_->currentData().toInt());
    return c;
}

void LineSettingsDialog::updateOk()
{
    ok_->setEnabled(ParseBaudRate(baudRate_->currentText()).has_value());
}

void LineSettingsDialog::accept()
{
    const std::optional<LineChoices> chosen = choices();
    if (!chosen)
        return;
    ApplyChoices(dcb_, *chosen);
    QDialog::accept();
}

bool RunLineSettingsDialog(DCB &dcb, const PortDeviceInfo &device, QWidget *owner)
{
    LineSettingsDialog dialog(dcb, device, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dcb = dialog.dcb();
    return true;
}
