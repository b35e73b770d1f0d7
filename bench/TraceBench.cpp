// What the line trace costs: read all (16 rows) against the simulator paced at
// 9600 baud, through the tap into a bounded buffer and straight to the port,
// interleaved round by round so that load on the machine hits both alike; and
// the tap's own cost per byte on a line that costs nothing.

#include "TurnstileSim.h"
#include "controller/ParameterBatch.h"
#include "controller/Protocol.h"
#include "controller/Serialport.h"
#include "controller/Trace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

constexpr int kRounds = 31;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F> double timeMs(F &&f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Answers every read at once with the bytes of a read of value 0.
class InstantLine : public Line
{
  public:
    bool WriteData(const void *, int) override { return true; }
    ReadResult ReadByte(std::uint8_t *buffer, int milliseconds) override
    {
        if (milliseconds == 0) // nothing is ever pending
            return ReadResult::TimedOut;
        static const std::uint8_t reply[3] = {'R', 0, 0};
        *buffer = reply[n_++ % 3];
        return ReadResult::Received;
    }
    void DiscardInput() override {}

  private:
    unsigned n_ = 0;
};

} // namespace

int main()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QDir().mkpath(config.path() + "/morvalin/ports");
    sim::TurnstileSim sim(9600);
    QFile::link(QString::fromStdString(sim.slavePath()), config.path() + "/morvalin/ports/COM1");

    TSerialPort port;
    if (!port.OpenPort("COM1", "baud=9600 parity=N data=8 stop=1")) {
        std::fprintf(stderr, "cannot open the simulator's line\n");
        return 1;
    }
    TraceBuffer buffer;
    TracingLine tap(port, buffer, "COM1");
    ControllerProtocol plain(port), traced(tap);

    std::vector<double> without, with;
    for (int i = 0; i < kRounds; ++i) {
        without.push_back(timeMs([&] { ReadAll(plain, false); }));
        with.push_back(timeMs([&] { ReadAll(traced, false); }));
    }
    std::printf("read all 16 rows, paced 9600   without trace %7.2f ms  with trace %7.2f ms  "
                "ratio %.4f\n",
                median(without), median(with), median(with) / median(without));

    InstantLine instant;
    TraceBuffer big;
    TracingLine instantTap(instant, big, "COM1");
    ControllerProtocol free(instant), freeTraced(instantTap);
    constexpr int kReads = 200000; // a million events: the buffer wraps
    const double bare = timeMs([&] {
        for (int i = 0; i < kReads; ++i)
            free.ReadParameter(std::uint8_t(i & 15));
    });
    const double tapped = timeMs([&] {
        for (int i = 0; i < kReads; ++i)
            freeTraced.ReadParameter(std::uint8_t(i & 15));
    });
    std::printf("tap on a free line             %.0f ns a byte (%d events kept, %llu dropped)\n",
                (tapped - bare) * 1e6 / (kReads * 5.0), int(big.Events().size()),
                static_cast<unsigned long long>(big.Dropped()));
    return 0;
}
