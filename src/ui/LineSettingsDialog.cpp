#include "ui/LineSettingsDialog.h"
#include "ui/LineChoices.h"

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

QString stateName(PortState state)
{
    switch (state) {
    case PortState::NoSuchName:
        return QStringLiteral("No such port");
    case PortState::Missing:
        return QStringLiteral("Missing");
    case PortState::NotATerminal:
        return QStringLiteral("Not a terminal");
    case PortState::Busy:
        return QStringLiteral("Busy");
    case PortState::PermissionDenied:
        return QStringLiteral("Permission denied");
    case PortState::Available:
        return QStringLiteral("Available");
    }
    return QStringLiteral("Unknown");
}

// Selects the item whose data is `value`; the first item when none has it.
void selectData(QComboBox *box, int value)
{
    const int index = box->findData(value);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

LineChoices ChoicesFromDcb(const DCB &dcb)
{
    LineChoices c;
    c.baudRate = dcb.BaudRate != 0 ? dcb.BaudRate : 9600;
    c.byteSize = dcb.ByteSize >= 5 && dcb.ByteSize <= 8 ? dcb.ByteSize : 8;
    c.parity = dcb.Parity <= SPACEPARITY ? dcb.Parity : NOPARITY;
    c.stopBits = dcb.StopBits <= TWOSTOPBITS ? dcb.StopBits : ONESTOPBIT;
    if (dcbGet(dcb, dcbf::fOutxCtsFlow) || dcbGet(dcb, dcbf::fRtsControl) == RTS_CONTROL_HANDSHAKE)
        c.flow = FlowControl::Hardware;
    else if (dcbGet(dcb, dcbf::fOutX) || dcbGet(dcb, dcbf::fInX))
        c.flow = FlowControl::XonXoff;
    else
        c.flow = FlowControl::None;
    return c;
}

void ApplyChoices(DCB &dcb, const LineChoices &choices)
{
    dcb.BaudRate = choices.baudRate;
    dcb.ByteSize = choices.byteSize;
    dcb.Parity = choices.parity;
    dcbSet(dcb, dcbf::fParity, choices.parity != NOPARITY);
    dcb.StopBits = choices.stopBits;
    const bool xon = choices.flow == FlowControl::XonXoff;
    const bool hardware = choices.flow == FlowControl::Hardware;
    dcbSet(dcb, dcbf::fOutX, xon);
    dcbSet(dcb, dcbf::fInX, xon);
    dcbSet(dcb, dcbf::fOutxCtsFlow, hardware);
    dcbSet(dcb, dcbf::fRtsControl, hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE);
}

std::optional<DWORD> ParseBaudRate(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    const qulonglong value = trimmed.toULongLong();
    if (value == 0 || value > MAXDWORD)
        return std::nullopt;
    return static_cast<DWORD>(value);
}

QString PortStateText(const PortDeviceInfo &info)
{
    const QString name = stateName(info.state);
    return info.detail.isEmpty() ? name : name + QStringLiteral(": ") + info.detail;
}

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
