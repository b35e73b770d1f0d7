// Which serial devices the line settings dialog offers, and under which names,
// for the kinds of device a service laptop meets.

#include "platform/SerialDevices.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace
{

// Checks how OfferedSerialDevices turns raw facts about terminals into the list a user can choose
// from. Helpers build the facts for a USB adapter, a built-in UART and a terminal without
// hardware; the table test passes one device at a time and expects either nothing or one entry
// with given names. A further test passes several at once to check their order. The last runs the
// udev listing of the machine through the same function and checks rules that do not depend on
// which devices are present.
struct Offer {
    QString target;
    QString adapter;
    QString serialNumber;
    QString usbId;
};

struct DeviceCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores only.
    const char *name;
    SerialDeviceFacts facts;
    std::optional<Offer> offer; // nothing: not offered
};

// A USB adapter. uartType and console keep the defaults of SerialDeviceFacts, and the adapters in
// the table are offered all the same, so a USB device needs no UART type.
SerialDeviceFacts usbFacts(const QString &kernel, const QString &driver, const QString &maker,
                           const QString &product, const QString &serial, const QString &vid,
                           const QString &pid, const QStringList &stable)
{
    SerialDeviceFacts f;
    f.kernelName = kernel;
    f.devicePath = "/dev/" + kernel;
    f.bus = "usb";
    f.driver = driver;
    f.manufacturer = maker;
    f.product = product;
    f.serialNumber = serial;
    f.vendorId = vid;
    f.productId = pid;
    f.stableNames = stable;
    return f;
}

// A ttyS port. A type above 0 is a UART, 0 is none, and -1 is a port that does not say. The bus is
// filled in for all three, so a bus alone must not get a ttyS offered.
SerialDeviceFacts uartFacts(const QString &kernel, int type, bool console = false)
{
    SerialDeviceFacts f;
    f.kernelName = kernel;
    f.devicePath = "/dev/" + kernel;
    f.bus = "serial-base";
    f.driver = "port";
    f.uartType = type;
    f.console = console;
    return f;
}

// Bus and driver stay empty, which is how a terminal with no hardware behind it looks here.
SerialDeviceFacts virtualFacts(const QString &kernel)
{
    SerialDeviceFacts f;
    f.kernelName = kernel;
    f.devicePath = "/dev/" + kernel;
    return f;
}

// Serves as both the stable name put in and the target expected back.
const QString kFtdiId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K2XYZ-if00-port0";

class OfferedDevice : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(OfferedDevice, IsOfferedUnderItsStableName)
{
    const DeviceCase &c = GetParam();
    const std::vector<SerialDevice> offered = OfferedSerialDevices({c.facts});
    // Without an expected offer the list must be empty, and the return keeps the code below from
    // reading an empty optional. The message may call front() because it is evaluated only when
    // the check fails, and then the list has an entry.
    if (!c.offer) {
        EXPECT_TRUE(offered.empty()) << offered.front().target.toStdString();
        return;
    }
    // Has to stop the test on failure, since front() on an empty list is undefined.
    ASSERT_EQ(offered.size(), 1u);
    const SerialDevice &d = offered.front();
    EXPECT_EQ(d.target, c.offer->target);
    // Kernel name and device path come through unchanged even when the target is a stable name.
    EXPECT_EQ(d.kernelName, c.facts.kernelName);
    EXPECT_EQ(d.devicePath, c.facts.devicePath);
    EXPECT_EQ(d.adapter, c.offer->adapter);
    EXPECT_EQ(d.serialNumber, c.offer->serialNumber);
    EXPECT_EQ(d.usbId, c.offer->usbId);
}

// Without a stable name the target falls back to the device path, as for ttyUSB1. The adapter text
// is maker and product joined, or the maker alone when there is no product, or empty when there is
// neither. The USB id is both ids joined by a colon in lower case, so 067B and 2303 give
// 067b:2303.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OfferedDevice,
    ::testing::Values(
        DeviceCase{"FtdiWithStableName",
                   usbFacts("ttyUSB0", "ftdi_sio", "FTDI", "FT232R USB UART", "A10K2XYZ", "0403",
                            "6001", {kFtdiId}),
                   Offer{kFtdiId, "FTDI FT232R USB UART", "A10K2XYZ", "0403:6001"}},
        // Two names for one adapter: the first in order, every time.
        DeviceCase{"TwoStableNamesTakeTheFirst",
                   usbFacts("ttyUSB3", "ftdi_sio", "FTDI", "FT232R USB UART", "B", "0403", "6001",
                            {"/dev/serial/by-id/usb-z", "/dev/serial/by-id/usb-a"}),
                   Offer{"/dev/serial/by-id/usb-a", "FTDI FT232R USB UART", "B", "0403:6001"}},
        // A product name that repeats the maker is not doubled.
        DeviceCase{"ProlificWithoutSerialOrStableName",
                   usbFacts("ttyUSB1", "pl2303", "Prolific Technology Inc.",
                            "Prolific Technology Inc. USB-Serial Controller", "", "067B", "2303",
                            {}),
                   Offer{"/dev/ttyUSB1", "Prolific Technology Inc. USB-Serial Controller", "",
                         "067b:2303"}},
        DeviceCase{"Ch340ReportsNoNames",
                   usbFacts("ttyUSB2", "ch341-uart", "", "", "", "1a86", "7523",
                            {"/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"}),
                   Offer{"/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0", "", "", "1a86:7523"}},
        DeviceCase{"CdcAcm",
                   usbFacts("ttyACM0", "cdc_acm", "Arduino (www.arduino.cc)", "", "85734323",
                            "2341", "0043", {"/dev/serial/by-id/usb-Arduino_85734323-if00"}),
                   Offer{"/dev/serial/by-id/usb-Arduino_85734323-if00", "Arduino (www.arduino.cc)",
                         "85734323", "2341:0043"}},
        DeviceCase{"UartTtyS", uartFacts("ttyS1", 4), Offer{"/dev/ttyS1", "", "", ""}},
        DeviceCase{"TtySWithoutUart", uartFacts("ttyS2", 0), std::nullopt},
        DeviceCase{"TtySThatDoesNotSay", uartFacts("ttyS3", -1), std::nullopt},
        DeviceCase{"ConsoleWithAUart", uartFacts("ttyS0", 4, true), std::nullopt},
        DeviceCase{"VirtualConsole", virtualFacts("tty1"), std::nullopt},
        DeviceCase{"PseudoTerminalMaster", virtualFacts("ptmx"), std::nullopt}),
    [](const ::testing::TestParamInfo<DeviceCase> &info) { return std::string(info.param.name); });

// Digits in a name count as a number: ttyUSB2 comes before ttyUSB10, though plain text order would
// reverse them. The input is out of order, and tty0 drops out on the way.
TEST(OfferedDevices, ComeInTheOrderOfTheirKernelNames)
{
    const std::vector<SerialDevice> offered = OfferedSerialDevices(
        {usbFacts("ttyUSB10", "ftdi_sio", "", "", "", "", "", {}),
         usbFacts("ttyUSB2", "ftdi_sio", "", "", "", "", "", {}), uartFacts("ttyS1", 4),
         virtualFacts("tty0"), usbFacts("ttyACM0", "cdc_acm", "", "", "", "", "", {})});
    QStringList names;
    for (const SerialDevice &d : offered)
        names << d.kernelName;
    EXPECT_EQ(names, (QStringList{"ttyACM0", "ttyS1", "ttyUSB2", "ttyUSB10"}));
}

// On this machine: whatever is offered has hardware behind it and is no console;
// a listed ttyS says which UART it has.
TEST(RealEnumerator, OffersNoTtySWithoutHardwareNorTheConsole)
{
    // The devices differ from machine to machine, so the checks compare the offers with the facts
    // they were made from and not with fixed names.
    const std::vector<SerialDeviceFacts> facts = UdevSerialDeviceFacts();
    // With no facts the loops below would pass without checking anything.
    ASSERT_FALSE(facts.empty()) << "libudev listed no terminal at all";
    const std::vector<SerialDevice> offered = OfferedSerialDevices(facts);
    for (const SerialDevice &d : offered) {
        // Finds the facts behind the offer by kernel name, because the checks need its console
        // flag, bus and UART type.
        const auto it = std::find_if(facts.begin(), facts.end(), [&](const SerialDeviceFacts &f) {
            return f.kernelName == d.kernelName;
        });
        ASSERT_NE(it, facts.end());
        EXPECT_FALSE(it->console) << d.kernelName.toStdString();
        EXPECT_FALSE(it->bus.isEmpty()) << d.kernelName.toStdString();
        if (d.kernelName.startsWith("ttyS")) {
            EXPECT_GT(it->uartType, 0) << d.kernelName.toStdString();
        }
    }
    // Every ttyS the kernel lists without a UART is left out.
    for (const SerialDeviceFacts &f : facts) {
        // Takes in both 0, no UART, and negative values, where the port does not say.
        if (f.kernelName.startsWith("ttyS") && f.uartType <= 0) {
            for (const SerialDevice &d : offered)
                EXPECT_NE(d.kernelName, f.kernelName);
        }
    }
    // The active consoles are known as such.
    QFile active("/sys/class/tty/console/active");
    // Where the file cannot be opened this part is skipped and the test does not fail.
    if (active.open(QIODevice::ReadOnly)) {
        // The kernel writes the names on one line, separated by blanks and ended by a newline.
        // simplified() removes the newline, which would otherwise stick to the last name and keep
        // it from matching.
        for (const QString &name : QString::fromUtf8(active.readAll()).simplified().split(' ')) {
            for (const SerialDeviceFacts &f : facts) {
                if (f.kernelName == name) {
                    EXPECT_TRUE(f.console) << name.toStdString();
                }
            }
        }
    }
}

} // namespace
