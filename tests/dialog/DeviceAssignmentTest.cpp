// Giving a COMn a device in the line settings dialog: the devices present are
// listed (here a fixed list standing in for the machine's), the current target
// is chosen, OK points the link at the chosen device's stable name before the
// settings apply, Cancel changes nothing, and the next open uses the new link.

#include "PortDialogFixture.h"
#include "ShownTip.h"
#include "platform/PortLinks.h"
#include "platform/SerialDevices.h"
#include "ui/PortStatus.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTreeWidget>

#include <memory>
#include <sys/stat.h>

namespace
{

// The machine's devices as the test says they are, until it ends.
class FixedDevices
{
  public:
    FixedDevices()
    {
        previous_ = SetSerialDeviceEnumerator([list = list_] { return *list; });
    }
    ~FixedDevices() { SetSerialDeviceEnumerator(previous_); }
    void set(std::vector<SerialDeviceFacts> facts) { *list_ = std::move(facts); }

  private:
    std::shared_ptr<std::vector<SerialDeviceFacts>> list_ =
        std::make_shared<std::vector<SerialDeviceFacts>>();
    SerialDeviceEnumerator previous_;
};

SerialDeviceFacts usbAdapter(const QString &kernel, const QString &devicePath,
                             const QString &stableName, const QString &serial)
{
    SerialDeviceFacts f;
    f.kernelName = kernel;
    f.devicePath = devicePath;
    f.bus = "usb";
    f.driver = "ftdi_sio";
    f.manufacturer = "FTDI";
    f.product = "FT232R USB UART";
    f.serialNumber = serial;
    f.vendorId = "0403";
    f.productId = "6001";
    if (!stableName.isEmpty())
        f.stableNames << stableName;
    return f;
}

// The rows as "kernel | adapter | target", and which one is chosen.
QStringList rows(LineSettingsDialog *dialog)
{
    QStringList list;
    QTreeWidget *tree = dialog->deviceList();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        list << QStringLiteral("%1%2 | %3 | %4")
                    .arg(item == tree->currentItem() ? "* " : "", item->text(0), item->text(1),
                         item->text(4));
    }
    return list;
}

bool choose(LineSettingsDialog *dialog, const QString &target)
{
    QTreeWidget *tree = dialog->deviceList();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(4) == target) {
            tree->setCurrentItem(tree->topLevelItem(i));
            return true;
        }
    }
    return false;
}

ino_t linkInode(const QString &name)
{
    struct stat st {
    };
    return lstat(QFile::encodeName(PortLinkPath(name)).constData(), &st) == 0 ? st.st_ino : 0;
}

class DeviceAssignment : public PortDialogTest
{
  protected:
    void SetUp() override
    {
        PortDialogTest::SetUp();
        linkSecondSim("COM4"); // only to start the second controller
        config->linkPort("COM4", config->path() + "/no-such-device");
        // The second controller's terminal as an adapter with a stable name.
        byId = config->path() + "/serial/by-id";
        QDir().mkpath(byId);
        stable = byId + "/usb-FTDI_FT232R_USB_UART_A10K2XYZ-if00-port0";
        ASSERT_TRUE(QFile::link(QString::fromStdString(sim2->slavePath()), stable));
        devices.set(
            {usbAdapter("ttyUSB0", QString::fromStdString(sim2->slavePath()), stable, "A10K2XYZ"),
             usbAdapter("ttyUSB1", "/dev/ttyUSB1", "", "B")});
    }

    FixedDevices devices;
    QString byId;
    QString stable;
};

TEST_F(DeviceAssignment, ListsTheDevicesAndChoosesWhereTheLinkLeadsNow)
{
    createWindows();
    clickRadio(1);
    QStringList seen;
    auto driver = onLineSettingsDialog([&](LineSettingsDialog *dialog) {
        seen = rows(dialog);
        dialog->reject();
    });
    clickSettings();
    const QString pts = QString::fromStdString(sim->slavePath());
    EXPECT_EQ(seen, (QStringList{"* " + pts.mid(5) + " | (linked now) | " + pts,
                                 "ttyUSB0 | FTDI FT232R USB UART | " + stable,
                                 "ttyUSB1 | FTDI FT232R USB UART | /dev/ttyUSB1"}));
}

// A long stable name is shown whole: every column as wide as its longest entry,
// the dialog as wide as the list needs (or the screen allows), each entry whole
// in its tip.
TEST_F(DeviceAssignment, ColumnsFitTheirEntriesAndEachEntryIsWholeInItsTip)
{
    createWindows();
    clickRadio(1);
    bool checked = false;
    auto driver = onLineSettingsDialog([&](LineSettingsDialog *dialog) {
        QTreeWidget *tree = dialog->deviceList();
        int needed = 0;
        for (int column = 0; column < tree->columnCount(); ++column) {
            int content = tree->header()->sectionSizeHint(column);
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                content = std::max(content, tree->fontMetrics().horizontalAdvance(
                                                tree->topLevelItem(i)->text(column)));
            EXPECT_GE(tree->columnWidth(column), content) << "column " << column;
            needed += tree->columnWidth(column);
        }
        const int room = dialog->screen()->availableGeometry().width() - 80;
        EXPECT_GE(tree->viewport()->width(), std::min(needed, room - 40));
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = tree->topLevelItem(i);
            for (int column = 0; column < tree->columnCount(); ++column)
                EXPECT_EQ(ShownTip(item->toolTip(column)), item->text(column))
                    << i << ", " << column;
        }
        checked = true;
        dialog->reject();
    });
    clickSettings();
    EXPECT_TRUE(checked);
}

// A name whose link leads nowhere still gets its dialog, showing the lost target.
TEST_F(DeviceAssignment, OpensForAMissingDeviceShowingItsLink)
{
    createWindows();
    clickRadio(3);
    QStringList seen;
    QString state;
    auto driver = onLineSettingsDialog([&](LineSettingsDialog *dialog) {
        seen = rows(dialog);
        state = dialog->stateLabel()->text();
        dialog->reject();
    });
    clickSettings();
    const QString lost = config->path() + "/no-such-device";
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], "* no-such-device | (linked now, missing) | " + lost);
    EXPECT_EQ(state, "State: the device " + lost + " is missing");
}

// The link is pointed at the stable name on OK, the settings then held, and the
// port dialog's OK opens the adapter through it.
TEST_F(DeviceAssignment, AnAdapterChosenOnOkIsWhatTheNextOpenUses)
{
    createWindows();
    clickRadio(2);
    {
        auto driver = onLineSettingsDialog([&](LineSettingsDialog *dialog) {
            ASSERT_TRUE(choose(dialog, stable));
            dialog->baudRateBox()->setCurrentText("19200");
            dialog->okButton()->click();
        });
        clickSettings();
    }
    EXPECT_EQ(PortLinkTarget("COM2"), stable);
    EXPECT_EQ(Form1->Port.GetBaudRate(), 19200u);
    // Only the link was written: no temporary beside it, no store yet.
    EXPECT_EQ(QDir(config->morvalinDir() + "/ports")
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .filter(QStringLiteral(".")),
              QStringList());

    clickOk();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
    EXPECT_EQ(caption(), "Morvalin: COM2, 19200");
    EXPECT_EQ(angleThroughForm1(), angleText(kSim2Angle));
    EXPECT_EQ(Form1->LinkStatus()->text(),
              "COM2 → " + QString::fromStdString(sim2->slavePath()) + " · 19200 8N1 · open");
}

// A typed rate that is none of the listed ones is said under the field and
// still taken on OK; a listed one, or one being typed that is no rate yet, says
// nothing.
TEST_F(DeviceAssignment, ARateThatIsNotAStandardOneIsToldAndTaken)
{
    createWindows();
    clickRadio(2);
    {
        auto driver = onLineSettingsDialog([&](LineSettingsDialog *dialog) {
            QLabel *warning = dialog->baudWarningLabel();
            EXPECT_TRUE(warning->isHidden());
            for (const auto &[typed, said] : std::vector<std::pair<QString, QString>>{
                     {"960", "960 baud is not a standard rate"},
                     {"9600", ""},
                     {"", ""},
                     {"256000", ""},
                     {"1800", "1800 baud is not a standard rate"}}) {
                dialog->baudRateBox()->setEditText(typed);
                EXPECT_EQ(warning->isHidden(), said.isEmpty()) << typed.toStdString();
                EXPECT_EQ(warning->text(), said) << typed.toStdString();
            }
            dialog->okButton()->click();
        });
        clickSettings();
    }
    EXPECT_EQ(Form1->Port.GetBaudRate(), 1800u);
}

TEST_F(DeviceAssignment, CancelLeavesTheLinkAndTheSettings)
{
    startConnected();
    clickRadio(1);
    const ino_t before = linkInode("COM1");
    const std::optional<QString> target = PortLinkTarget("COM1");
    auto driver = onLineSettingsDialog([&](LineSettingsDialog *dialog) {
        ASSERT_TRUE(choose(dialog, stable));
        dialog->baudRateBox()->setCurrentText("19200");
        dialog->reject();
    });
    clickSettings();
    EXPECT_EQ(linkInode("COM1"), before);
    EXPECT_EQ(PortLinkTarget("COM1"), target);
    EXPECT_EQ(Form1->Port.GetBaudRate(), 9600u);
    EXPECT_EQ(angleThroughForm1(), angleText(kSimAngle));
}

// OK with the device left as it was touches only the settings.
TEST_F(DeviceAssignment, OkOnTheSameDeviceLeavesTheLinkAlone)
{
    startConnected();
    clickRadio(1);
    const ino_t before = linkInode("COM1");
    auto driver = onLineSettingsDialog([&](LineSettingsDialog *dialog) {
        dialog->baudRateBox()->setCurrentText("4800");
        dialog->okButton()->click();
    });
    clickSettings();
    EXPECT_EQ(linkInode("COM1"), before);
    EXPECT_EQ(Form1->Port.GetBaudRate(), 4800u);
}

// An adapter plugged in while the dialog is open appears on Refresh; the choice
// already made stays.
TEST_F(DeviceAssignment, RefreshShowsANewAdapterAndKeepsTheChoice)
{
    createWindows();
    clickRadio(2);
    QStringList seen;
    auto driver = onLineSettingsDialog([&](LineSettingsDialog *dialog) {
        ASSERT_TRUE(choose(dialog, "/dev/ttyUSB1"));
        devices.set({usbAdapter("ttyACM0", "/dev/ttyACM0", "", "C"),
                     usbAdapter("ttyUSB1", "/dev/ttyUSB1", "", "B")});
        QTest::mouseClick(dialog->refreshButton(), Qt::LeftButton);
        seen = rows(dialog);
        dialog->reject();
    });
    clickSettings();
    const QString lost = config->path() + "/no-such-device";
    EXPECT_EQ(seen, (QStringList{"no-such-device | (linked now, missing) | " + lost,
                                 "ttyACM0 | FTDI FT232R USB UART | /dev/ttyACM0",
                                 "* ttyUSB1 | FTDI FT232R USB UART | /dev/ttyUSB1"}));
}

} // namespace

namespace
{

// A line that ends at a device server is given by its address: OK links the name
// to that text (no connection is made for it), a text that is no address keeps
// the dialog open with the reason, and the next showing offers the address again.
TEST_F(DeviceAssignment, ANetworkAddressTypedOnOkBecomesTheLinkTarget)
{
    createWindows();
    clickRadio(3);
    bool stayedOpen = false;
    {
        auto driver = onLineSettingsDialog([&](LineSettingsDialog *dialog) {
            ASSERT_NE(dialog->addressEdit(), nullptr);
            EXPECT_TRUE(dialog->addressEdit()->text().isEmpty());
            dialog->addressEdit()->setText("tcp://gate-7.site");
            dialog->okButton()->click();
            stayedOpen = dialog->isVisible();
            dialog->addressEdit()->setText(" rfc2217://127.0.0.1:4001 ");
            dialog->okButton()->click();
        });
        clickSettings();
    }
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.messages[0].startsWith("Wrong network address tcp://gate-7.site"))
        << recorder.messages[0].toStdString();
    EXPECT_EQ(PortLinkTarget("COM3"), QStringLiteral("rfc2217://127.0.0.1:4001"));

    QString offered;
    auto driver = onLineSettingsDialog([&](LineSettingsDialog *dialog) {
        offered = dialog->addressEdit()->text();
        dialog->reject();
    });
    clickSettings();
    EXPECT_EQ(offered, "rfc2217://127.0.0.1:4001");
    EXPECT_EQ(PortLinkTarget("COM3"), QStringLiteral("rfc2217://127.0.0.1:4001"));
}

} // namespace
