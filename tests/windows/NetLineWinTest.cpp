// A network line through Winsock: the Linux simulator serving a TCP port (Wine
// runs it), reached as tcp://127.0.0.1:PORT, as the training mode does with
// morvalin-sim.exe; and the lock that keeps a second holder off the port.

#include "platform/ModeText.h"
#include "platform/NetAddress.h"
#include "platform/NetLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

namespace
{

QString windowsPath(const QString &linuxPath)
{
    return QStringLiteral("Z:") + QDir::toNativeSeparators(linuxPath);
}

// The simulator on a free TCP port; its address once it serves, empty if not.
class TcpSim
{
  public:
    TcpSim()
    {
        const QString prefix = qEnvironmentVariable("WINEPREFIX");
        const QString sim = qEnvironmentVariable("MORVALIN_SIM");
        if (prefix.isEmpty() || sim.isEmpty())
            return;
        const QString files = prefix + QStringLiteral("/drive_c/morvalin-sim-tcp");
        ready_ = files + QStringLiteral(".ready");
        stop_ = files + QStringLiteral(".stop");
        QFile::remove(windowsPath(ready_));
        QFile::remove(windowsPath(stop_));
        QProcess process;
        process.setProgram(windowsPath(sim));
        process.setArguments({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                              QStringLiteral("--ready-file"), ready_, QStringLiteral("--stop-file"),
                              stop_});
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(windowsPath(files + QStringLiteral(".log")));
        if (!process.startDetached())
            return;
        for (int i = 0; i < 500 && !QFileInfo::exists(windowsPath(ready_)); ++i)
            QThread::msleep(20);
        QFile ready(windowsPath(ready_));
        if (ready.open(QIODevice::ReadOnly))
            where_ = QString::fromLatin1(ready.readAll()).trimmed();
    }
    ~TcpSim()
    {
        QFile stop(windowsPath(stop_));
        if (!where_.isEmpty() && stop.open(QIODevice::WriteOnly))
            stop.close();
    }
    QString where() const { return where_; }

  private:
    QString ready_, stop_, where_;
};

TEST(NetLineWindows, ExchangesWithATcpControllerAndHoldsThePortAlone)
{
    TcpSim sim;
    ASSERT_TRUE(sim.where().startsWith(QLatin1String("tcp://127.0.0.1:")))
        << "needs WINEPREFIX and MORVALIN_SIM; got " << sim.where().toStdString();
    const std::optional<NetAddress> address = ParseNetAddress(sim.where().toStdString()).address;
    ASSERT_TRUE(address);

    NetLine line;
    ASSERT_TRUE(line.Open(*address, DefaultLineDcb(9600)));
    const std::uint8_t read[] = {'R', 0};
    ASSERT_TRUE(line.WriteData(read, sizeof read));
    std::vector<int> reply;
    std::uint8_t byte = 0;
    while (reply.size() < 3 && line.ReadByte(&byte, 100) == ReadResult::Received)
        reply.push_back(byte);
    EXPECT_EQ(reply, (std::vector<int>{'R', 0, 116}));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(line.ReadByte(&byte, 100), ReadResult::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

    // One holder per network port on this PC, by its name and by its peer.
    NetLine second;
    EXPECT_EQ(second.Open(*address, DefaultLineDcb(9600)).failure, NetOpenFailure::Busy);
    EXPECT_TRUE(line.Close());
    EXPECT_TRUE(second.Open(*address, DefaultLineDcb(9600)));
}

TEST(NetLineWindows, NothingListeningIsRefused)
{
    // A port of the loopback that nothing serves: bound and let go at once.
    const std::optional<NetAddress> address = ParseNetAddress("tcp://127.0.0.1:9").address;
    ASSERT_TRUE(address);
    NetLine line;
    const NetOpenResult r = line.Open(*address, DefaultLineDcb(9600));
    EXPECT_TRUE(r.failure == NetOpenFailure::Refused || r.failure == NetOpenFailure::Timeout)
        << int(r.failure);
    EXPECT_FALSE(line.IsOpen());
}

} // namespace
