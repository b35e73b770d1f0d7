// Pointing a COMn name at a device: the link is replaced in one step, so that no
// reader ever finds the name unlinked (which would send it to /dev/ttyS<n-1>).

#include "platform/PortLinks.h"
#include "TestEnv.h"
#include "platform/PortDevice.h"
#include "texts/PortTexts.h"

#include <QDir>

#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace
{

class PortLinks : public MorvalinTest
{
};

TEST_F(PortLinks, NamesTheLinkOfCOMnNamesOnly)
{
    EXPECT_EQ(PortLinkPath("COM3"), config->morvalinDir() + "/ports/COM3");
    EXPECT_EQ(PortLinkPath("com12"), config->morvalinDir() + "/ports/COM12");
    EXPECT_EQ(PortLinkPath("COM0"), QString());
    EXPECT_EQ(PortLinkPath("/dev/ttyUSB0"), QString());
    EXPECT_EQ(PortLinkFailureText(AssignPortLink("/dev/ttyUSB0", "/dev/ttyUSB1")),
              QStringLiteral("not a COMn name"));
}

TEST_F(PortLinks, AssigningLeadsTheNameToTheTargetAsWritten)
{
    const QString stable = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0";
    ASSERT_EQ(PortLinkFailureText(AssignPortLink("com2", stable)), QString());
    EXPECT_EQ(PortLinkTarget("COM2"), stable);
    EXPECT_EQ(ResolvePortName("COM2"), config->morvalinDir() + "/ports/COM2");
    // Nothing is left beside it.
    EXPECT_EQ(
        QDir(config->morvalinDir() + "/ports")
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
        (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}));
}

TEST_F(PortLinks, AssigningCreatesTheFolderForAFirstLink)
{
    QDir(config->morvalinDir() + "/ports").removeRecursively();
    EXPECT_FALSE(PortLinkTarget("COM1"));
    ASSERT_EQ(PortLinkFailureText(AssignPortLink("COM1", "/dev/ttyACM0")), QString());
    EXPECT_EQ(PortLinkTarget("COM1"), QStringLiteral("/dev/ttyACM0"));
}

// A reader looking at the name while it is reassigned again and again always
// finds a link, the old one or the new one.
TEST_F(PortLinks, AReaderNeverFindsTheNameUnlinked)
{
    const QByteArray link = QFile::encodeName(config->morvalinDir() + "/ports/COM1");
    std::atomic<bool> done{false};
    std::atomic<int> unlinked{0}, looks{0};
    std::thread reader([&] {
        while (!done) {
            struct stat st {
            };
            if (lstat(link.constData(), &st) != 0)
                ++unlinked;
            ++looks;
        }
    });
    QString failure;
    for (int i = 0; i < 300 && failure.isEmpty(); ++i)
        failure =
            PortLinkFailureText(AssignPortLink("COM1", i % 2 ? "/dev/ttyUSB0" : "/dev/ttyUSB1"));
    done = true;
    reader.join();
    EXPECT_EQ(failure, QString());
    EXPECT_GT(looks.load(), 0);
    EXPECT_EQ(unlinked.load(), 0);
}

} // namespace
