#include "ui/LineSettingsDialog.h"
#include "platform/BaudRates.h"
#include "platform/PortLinks.h"
#include "platform/SerialDevices.h"
#include "ui/LineChoices.h"
#include "ui/Messages.h"

#include "platform/NetAddress.h"
#include "platform/NetPort.h"
#include "texts/PortTexts.h"
#include "texts/Printable.h"
#include "texts/SiteTexts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// The order must match both the header labels and the string list in deviceRow, because the
// columns are filled by position.
enum DeviceColumn { KernelColumn, AdapterColumn, SerialColumn, UsbIdColumn, TargetColumn };
constexpr int kTargetRole = Qt::UserRole;

// Where a link target leads now; empty when nowhere.
QString deviceBehind(const QString &target)
{
    // canonicalFilePath follows symbolic links and gives an empty string for a path that does not
    // exist. Text without a leading slash, such as a network address, is kept away from it, since
    // it would be resolved against the working directory.
    return target.startsWith(QLatin1Char('/')) ? QFileInfo(target).canonicalFilePath() : QString();
}

QTreeWidgetItem *deviceRow(const QString &kernel, const QString &adapter, const QString &serial,
                           const QString &usbId, const QString &target)
{
    // The adapter's own strings and the link names made from them come from the
    // device: shown escaped, and the tip as plain text.
    QStringList shown;
    for (const QString &text : {kernel, adapter, serial, usbId, target})
        shown << PrintableField(text);
    auto *item = new QTreeWidgetItem(shown);
    item->setData(KernelColumn, kTargetRole, target);
    // Whole in the tip, also where a narrow screen leaves a column cut.
    for (int column = KernelColumn; column <= TargetColumn; ++column)
        item->setToolTip(column, PlainTipText(item->text(column)));
    return item;
}

// Selects the item whose data is `value`; the first item when none has it.
void selectData(QComboBox *box, int value)
{
    // findData gives -1 for an unknown value, and setting that index would leave the box with
    // nothing selected.
    const int index = box->findData(value);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

LineSettingsDialog::LineSettingsDialog(const DCB &dcb, const PortDeviceInfo &device, QWidget *owner)
    : QDialog(owner), dcb_(dcb)
{
    //: The dialog's title; %1 is the port name, e.g. COM1
    setWindowTitle(tr("%1 Properties").arg(device.name));

    //: %1 is the device path or network address the port name leads to
    device_ = new QLabel(tr("Device: %1").arg(device.devicePath), this);
    device_->setTextFormat(Qt::PlainText);
    device_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    //: %1 is the device's state, e.g. "Busy: in use by ..."
    state_ = new QLabel(tr("State: %1").arg(PortStateText(device)), this);
    state_->setTextFormat(Qt::PlainText);
    state_->setWordWrap(true);
    // Wide enough for the usual reasons ("Busy: in use by ...") on one line.
    state_->setMinimumWidth(320);
    network_ = new QLabel(this);
    network_->setTextFormat(Qt::PlainText);
    network_->setWordWrap(true);
    const NetAddressParse address = ParseNetAddress(device.devicePath.toStdString());
    if (address.address && address.address->scheme == NetScheme::RawTcp)
        network_->setText(tr("Raw TCP carries only the data: these settings belong "
                             "to the device server and are set there."));
    else if (address.address)
        network_->setText(tr("These settings are sent to the device server (RFC 2217)."));
    network_->setVisible(address.address.has_value());

    baudRate_ = new QComboBox(this);
    baudRate_->setEditable(true);
    baudRate_->setInsertPolicy(QComboBox::NoInsert);
    // Any other positive rate can be typed.
    for (DWORD rate : kStandardBaudRates)
        baudRate_->addItem(QString::number(rate));
    // Digits only while typing; whether they make a rate decides the OK button.
    baudRate_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,10}")), baudRate_));
    // A typed rate none of the listed ones is most likely a slip (960 for
    // 9600): said under the field, as the site editor says it, and still taken.
    baudWarning_ = new QLabel(this);
    baudWarning_->setObjectName(QStringLiteral("BaudWarning"));
    baudWarning_->setTextFormat(Qt::PlainText);
    baudWarning_->setWordWrap(true);
    baudWarning_->hide();

    dataBits_ = new QComboBox(this);
    for (int bits = 5; bits <= 8; ++bits)
        dataBits_->addItem(QString::number(bits), bits);

    parity_ = new QComboBox(this);
    //: Parity
    parity_->addItem(tr("None", "parity"), NOPARITY);
    parity_->addItem(tr("Odd"), ODDPARITY);
    parity_->addItem(tr("Even"), EVENPARITY);
    parity_->addItem(tr("Mark"), MARKPARITY);
    parity_->addItem(tr("Space"), SPACEPARITY);

    stopBits_ = new QComboBox(this);
    stopBits_->addItem(QStringLiteral("1"), ONESTOPBIT);
    stopBits_->addItem(QStringLiteral("1.5"), ONE5STOPBITS);
    stopBits_->addItem(QStringLiteral("2"), TWOSTOPBITS);

    flow_ = new QComboBox(this);
    // The name of a protocol, the same in every language.
    flow_->addItem(QStringLiteral("Xon / Xoff"), static_cast<int>(FlowControl::XonXoff));
    //: Flow control by the RTS/CTS lines
    flow_->addItem(tr("Hardware"), static_cast<int>(FlowControl::Hardware));
    //: Flow control
    flow_->addItem(tr("None", "flow control"), static_cast<int>(FlowControl::None));

    auto *group = new QGroupBox(tr("Port Settings"), this);
    auto *form = new QFormLayout(group);
    form->addRow(tr("&Bits per second:"), baudRate_);
    form->addRow(QString(), baudWarning_);
    form->addRow(tr("&Data bits:"), dataBits_);
    form->addRow(tr("&Parity:"), parity_);
    form->addRow(tr("&Stop bits:"), stopBits_);
    form->addRow(tr("&Flow control:"), flow_);

    // Only a COMn name has a link to point at a device.
    portName_ = device.name;
    if (!PortLinkPath(device.name).isEmpty()) {
        deviceGroup_ = new QGroupBox(tr("Device"), this);
        devices_ = new QTreeWidget(deviceGroup_);
        devices_->setHeaderLabels({tr("Device"), tr("Adapter"), tr("Serial number"),
                                   //: Column: the adapter's USB vendor and product id
                                   tr("USB ID"),
                                   //: Column: where the port's link would lead
                                   tr("Link target")});
        devices_->setRootIsDecorated(false);
        devices_->setAllColumnsShowFocus(true);
        devices_->setSelectionMode(QAbstractItemView::SingleSelection);
        devices_->setMinimumSize(560, 110);
        // Every column as wide as its longest entry (a /dev/serial/by-id name runs
        // to 70 characters); where the screen is too narrow, the list scrolls
        // sideways and cuts in the middle, where such names differ least.
        devices_->header()->setStretchLastSection(false);
        devices_->setTextElideMode(Qt::ElideMiddle);
        refresh_ = new QPushButton(tr("&Refresh"), deviceGroup_);
        refresh_->setAutoDefault(false);
        connect(refresh_, &QPushButton::clicked, this, &LineSettingsDialog::refreshDevices);
        // A line that ends at a serial device server on the network is given by
        // its address instead of a device; while it holds text, it wins.
        address_ = new QLineEdit(deviceGroup_);
        //: Keep tcp:// and rfc2217://; host and port are what the user fills in
        address_->setPlaceholderText(tr("tcp://host:port or rfc2217://host:port"));
        if (const std::optional<QString> link = PortLinkTarget(portName_);
            link && LooksLikeNetAddress(link->toStdString()))
            address_->setText(*link);
        auto *addressRow = new QFormLayout;
        addressRow->addRow(tr("&Network address:"), address_);
        auto *deviceLayout = new QVBoxLayout(deviceGroup_);
        deviceLayout->addWidget(devices_);
        deviceLayout->addLayout(addressRow);
        deviceLayout->addWidget(refresh_, 0, Qt::AlignRight);
        refreshDevices();
        // Choosing a device from the list is choosing it over an address.
        connect(devices_, &QTreeWidget::itemClicked, address_, &QLineEdit::clear);
        initialTarget_ = chosenTarget();
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &LineSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LineSettingsDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(device_);
    layout->addWidget(state_);
    layout->addWidget(network_);
    if (deviceGroup_)
        layout->addWidget(deviceGroup_);
    layout->addWidget(group);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    showChoices(ChoicesFromDcb(dcb_));
    connect(baudRate_, &QComboBox::editTextChanged, this, &LineSettingsDialog::updateOk);
    updateOk();
}

// A listed rate such as 9600 is selected by index; one outside the list, such as 250000, is put in
// the edit field as text. The other boxes hold only fixed values, which ChoicesFromDcb has already
// brought into range.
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

// Empty when the rate text is no rate, the one field that can hold an unusable value. The casts
// undo the conversions to int made when the boxes were filled.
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
    const std::optional<DWORD> rate = ParseBaudRate(baudRate_->currentText());
    ok_->setEnabled(rate.has_value());
    const bool unusual = rate && !IsStandardBaudRate(*rate);
    baudWarning_->setText(unusual ? UnusualBaudText(int(*rate)) : QString());
    baudWarning_->setVisible(unusual);
}

void LineSettingsDialog::refreshDevices()
{
    if (!devices_)
        return;
    // A fresh list keeps the technician's choice; the first listing starts from
    // where the link leads now.
    const std::optional<QString> link = PortLinkTarget(portName_);
    const QString keep = devices_->topLevelItemCount() > 0 ? chosenTarget() : QString();
    devices_->clear();

    const QString current = link ? *link : ResolvePortName(portName_).value_or(QString());
    const QString currentDevice = deviceBehind(current);
    bool currentListed = false;
    for (const SerialDevice &d : ListSerialDevices()) {
        devices_->addTopLevelItem(
            deviceRow(d.kernelName, d.adapter, d.serialNumber, d.usbId, d.target));
        if (d.target == current || d.devicePath == current ||
            (!currentDevice.isEmpty() && deviceBehind(d.devicePath) == currentDevice)) {
            currentListed = true;
            if (keep.isEmpty())
                selectTarget(d.target);
        }
    }
    // What the name leads to now is always there to keep, also when it is not
    // a device the system lists: a pseudo-terminal, a missing adapter, the
    // built-in default of an unlinked name.
    if (!currentListed && !current.isEmpty()) {
        QString note;
        if (!link)
            //: The port name has no link and leads to its default device
            note = tr("(no link: the default)");
        else if (currentDevice.isEmpty())
            //: The port's link leads here now, but the device is not there
            note = tr("(linked now, missing)");
        else
            //: The port's link leads here now
            note = tr("(linked now)");
        // "pts/3" says more than "3"; a lost target is known by its last name.
        const QString kernel = currentDevice.startsWith(QLatin1String("/dev/"))
                                   ? currentDevice.mid(5)
                                   : QFileInfo(current).fileName();
        devices_->insertTopLevelItem(0, deviceRow(kernel, note, QString(), QString(), current));
        if (keep.isEmpty())
            selectTarget(current);
    }
    if (!keep.isEmpty())
        selectTarget(keep);
    int needed = 2 * devices_->frameWidth() +
                 devices_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, devices_);
    for (int column = 0; column < devices_->columnCount(); ++column) {
        devices_->resizeColumnToContents(column);
        needed += devices_->columnWidth(column);
    }
    // The dialog grows with the list, up to what the screen holds beside the
    // dialog's own margins.
    const QScreen *screen = this->screen();
    const int room = screen ? screen->availableGeometry().width() - 80 : needed;
    devices_->setMinimumWidth(std::max(560, std::min(needed, room)));
}

// Selects the first row whose stored target is exactly equal; without a match the current row
// stays as it is.
void LineSettingsDialog::selectTarget(const QString &target)
{
    for (int i = 0; i < devices_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = devices_->topLevelItem(i);
        if (item->data(KernelColumn, kTargetRole).toString() == target) {
            devices_->setCurrentItem(item);
            return;
        }
    }
}

// Blanks around an address are ignored, and a field holding only blanks counts as empty, so the
// selected row decides. The result is empty when there is neither an address nor a current row.
QString LineSettingsDialog::chosenTarget() const
{
    if (address_ && !address_->text().trimmed().isEmpty())
        return address_->text().trimmed();
    if (!devices_ || !devices_->currentItem())
        return {};
    return devices_->currentItem()->data(KernelColumn, kTargetRole).toString();
}

void LineSettingsDialog::accept()
{
    const std::optional<LineChoices> chosen = choices();
    if (!chosen)
        return;
    // The link first: the settings are for the device the name leads to.
    const QString target = chosenTarget();
    if (address_ && target == address_->text().trimmed()) {
        const NetAddressParse parsed = ParseNetAddress(target.toStdString());
        if (!parsed.address) {
            //: %1 is the address typed, %2 what is wrong with it
            ShowMessage(
                tr("Wrong network address %1: %2").arg(target, NetAddressErrorText(parsed.error)));
            return;
        }
    }
    if (!target.isEmpty() && target != initialTarget_) {
        if (const PortLinkResult linked = AssignPortLink(portName_, target); !linked) {
            //: %1 is the port name (COM1), %2 the device or address, %3 the reason
            ShowMessage(tr("Could not point %1 at %2: %3")
                            .arg(portName_, target, PortLinkFailureText(linked)));
            return;
        }
        initialTarget_ = target;
    }
    ApplyChoices(dcb_, *chosen);
    QDialog::accept();
}

// Runs the dialog modally and returns true only when it was accepted. On false the caller's DCB is
// unchanged, and cancelling assigns no link, since that happens in accept.
bool RunLineSettingsDialog(DCB &dcb, const PortDeviceInfo &device, QWidget *owner)
{
    LineSettingsDialog dialog(dcb, device, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dcb = dialog.dcb();
    return true;
}
