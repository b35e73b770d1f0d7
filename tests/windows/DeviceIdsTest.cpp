// What a Windows PC's device manager says about its serial ports, from data:
// Wine lists no USB adapter, so the texts of real ones are given here.

#include "platform/DeviceIds.h"
#include "platform/SerialDevices.h"

#include <gtest/gtest.h>

namespace
{

// One row of the table: the texts given to the parser, followed by what it must find in them. An
// empty vendor, product or serial means that the parser must report none. The label only names the
// row in the test output.
struct Ids {
    const char *label;
    QStringList hardwareIds;
    const char *instanceId;
    const char *vendor, *product, *serial;
    bool usb;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the same
// namespace as Ids. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const Ids &ids, std::ostream *out)
{
    *out << ids.label;
}

class DeviceIdTexts : public ::testing::TestWithParam<Ids>
{
};

TEST_P(DeviceIdTexts, GiveVendorProductAndSerial)
{
    const Ids &c = GetParam();
    // The comparison is exact, so letter case counts: the row with lower-case hardware ids still
    // expects 10C4 and EA60 in capitals.
    const DeviceIds ids = ParseDeviceIds(c.hardwareIds, QString::fromLatin1(c.instanceId));
    EXPECT_EQ(ids.vendorId, QLatin1String(c.vendor));
    EXPECT_EQ(ids.productId, QLatin1String(c.product));
    EXPECT_EQ(ids.serialNumber, QLatin1String(c.serial));
    EXPECT_EQ(ids.usb, c.usb);
}

// The serial number comes from the last or next to last part of the instance id, and the rows show
// its special cases. FTDI's bus driver adds a port letter, so A50285BIA must give A50285BI. A part
// with ampersands, such as 5&2B3C1A4&0&2, is made by Windows from the place of the plug and gives
// no serial number, while a plain 0001 is kept. The ACPI and COM0COM rows also have a last part,
// but as they are not USB it must not be taken for a serial number.
INSTANTIATE_TEST_SUITE_P(
    Adapters, DeviceIdTexts,
    ::testing::Values(Ids{"FTDI through its bus driver",
                          {QStringLiteral("FTDIBUS\\COMPORT&VID_0403&PID_6001")},
                          "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000",
                          "0403",
                          "6001",
                          "A50285BI",
                          true},
                      Ids{"CDC with a serial number",
                          {QStringLiteral("USB\\VID_2341&PID_0043&REV_0001"),
                           QStringLiteral("USB\\VID_2341&PID_0043")},
                          "USB\\VID_2341&PID_0043\\75735323",
                          "2341",
                          "0043",
                          "75735323",
                          true},
                      Ids{"a serial number Windows made up",
                          {QStringLiteral("USB\\VID_067B&PID_2303&REV_0300")},
                          "USB\\VID_067B&PID_2303\\5&2B3C1A4&0&2",
                          "067B",
                          "2303",
                          "",
                          true},
                      Ids{"lower-case hex",
                          {QStringLiteral("usb\\vid_10c4&pid_ea60&rev_0100")},
                          "USB\\VID_10C4&PID_EA60\\0001",
                          "10C4",
                          "EA60",
                          "0001",
                          true},
                      Ids{"the built-in port",
                          {QStringLiteral("ACPI\\PNP0501"), QStringLiteral("*PNP0501")},
                          "ACPI\\PNP0501\\1",
                          "",
                          "",
                          "",
                          false},
                      Ids{"a virtual port pair",
                          {QStringLiteral("COM0COM\\PORT")},
                          "COM0COM\\PORT\\CNCA0",
                          "",
                          "",
                          "",
                          false}));

// The port name in brackets is cut off the end whatever its letter case, so "(com1)" matches COM1.
// A friendly name without such an ending is returned whole.
TEST(DeviceNames, FromTheFriendlyName)
{
    EXPECT_EQ(AdapterNameOf(QStringLiteral("USB Serial Port (COM3)"), QStringLiteral("COM3")),
              QStringLiteral("USB Serial Port"));
    EXPECT_EQ(AdapterNameOf(QStringLiteral("Communications Port (com1)"), QStringLiteral("COM1")),
              QStringLiteral("Communications Port"));
    EXPECT_EQ(AdapterNameOf(QStringLiteral("Prolific USB-to-Serial"), QStringLiteral("COM4")),
              QStringLiteral("Prolific USB-to-Serial"));
    // Zero stands for "not a COM port", which is why COM0 gives the same answer as LPT1 and CNCA0.
    EXPECT_EQ(ComNumberOf(QStringLiteral("COM12")), 12u);
    EXPECT_EQ(ComNumberOf(QStringLiteral("LPT1")), 0u);
    EXPECT_EQ(ComNumberOf(QStringLiteral("CNCA0")), 0u);
    EXPECT_EQ(ComNumberOf(QStringLiteral("COM0")), 0u);
}

TEST(DeviceList, OffersEveryComPortInNumberOrder)
{
    // The devices are handed over as COM10, LPT1, COM2. Sorting by text would put COM10 before
    // COM2, so the expected order shows that the numbers are compared. The printer port has to
    // drop out, which leaves two.
    SerialDeviceFacts usb;
    usb.kernelName = usb.devicePath = QStringLiteral("COM10");
    usb.bus = QStringLiteral("usb");
    usb.product = QStringLiteral("USB Serial Port");
    usb.vendorId = QStringLiteral("0403");
    usb.productId = QStringLiteral("6001");
    usb.serialNumber = QStringLiteral("A50285BI");
    SerialDeviceFacts builtIn;
    builtIn.kernelName = builtIn.devicePath = QStringLiteral("COM2");
    builtIn.product = QStringLiteral("Communications Port");
    SerialDeviceFacts printer;
    printer.kernelName = QStringLiteral("LPT1");
    // The enumerator refers to the local devices above, so it must not outlive this test. The old
    // one is put back before the first ASSERT, because a failing ASSERT returns at once and would
    // leave the dangling one installed for later tests.
    const SerialDeviceEnumerator old = SetSerialDeviceEnumerator([&] {
        return std::vector{usb, printer, builtIn};
    });
    const std::vector<SerialDevice> offered = ListSerialDevices();
    SetSerialDeviceEnumerator(old);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].target, QStringLiteral("COM2"));
    // The built-in port was given no vendor or product id, so its usbId stays empty. The adapter's
    // two ids are joined with a colon.
    EXPECT_EQ(offered[0].usbId, QString());
    EXPECT_EQ(offered[1].target, QStringLiteral("COM10"));
    EXPECT_EQ(offered[1].adapter, QStringLiteral("USB Serial Port"));
    EXPECT_EQ(offered[1].usbId, QStringLiteral("0403:6001"));
    EXPECT_EQ(offered[1].serialNumber, QStringLiteral("A50285BI"));
}

TEST(DeviceList, WineListsNoPortItWasNotGiven)
{
    // Under Wine SetupAPI knows no adapter; the prefix's own links are no
    // devices it lists. Real Windows lists what is plugged in.
    for (const SerialDevice &d : ListSerialDevices())
        EXPECT_NE(d.target, QStringLiteral("COM256")) << "the console's mapping was offered";
}

} // namespace
