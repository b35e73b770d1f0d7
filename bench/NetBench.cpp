// Read all of sixteen rows ("R" i -> "R" 0 v) against the controller simulator
// paced at 9600 baud: on its pseudo-terminal directly, and through ser2net on
// the loopback as raw TCP and with RFC 2217 (the port object given the address
// as its port name), each as a ratio to the line time of
// the bytes that cross the line (5 bytes a row, 10 bits a byte).

#include "controller/Serialport.h"
#include "platform/ModeText.h"
#include "platform/NetLine.h"
#include "texts/PortTexts.h"

#include "LoopbackPeers.h"
#include "TurnstileSim.h"

#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kBaud = 9600;
constexpr int kRows = 16;
constexpr double kLineMs = kRows * 5 * 10 * 1000.0 / kBaud;
int kRounds = 15; // rounds per figure; the first argument changes it

// The same three results as the program's lines: 0 byte, 2 nothing in time, 1 failed.
using ReadByteFn = std::function<int(std::uint8_t *, int)>;
using WriteFn = std::function<bool(const std::uint8_t *, int)>;
using DiscardFn = std::function<void()>;

// One read all; false when a reply was missing or wrong.
bool readAll(sim::TurnstileSim &controller, const WriteFn &write, const ReadByteFn &readByte,
             const DiscardFn &discard)
{
    for (std::uint8_t i = 0; i < kRows; ++i) {
        discard();
        const std::uint8_t command[2] = {'R', i};
        if (!write(command, 2))
            return false;
        std::uint8_t reply[3];
        for (std::uint8_t &b : reply)
            if (readByte(&b, 100) != 0)
                return false;
        if (reply[0] != 'R' || reply[1] != 0 || reply[2] != controller.ram(i))
            return false;
    }
    return true;
}

void measure(const char *what, sim::TurnstileSim &controller, const WriteFn &write,
             const ReadByteFn &readByte, const DiscardFn &discard)
{
    std::vector<double> ms;
    int failures = 0;
    for (int r = 0; r < kRounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!readAll(controller, write, readByte, discard)) {
            ++failures;
            // A reply that came too late is still on its way: let the line fall
            // quiet, or every later round would take it for its own.
            std::uint8_t b = 0;
            while (readByte(&b, 100) == 0) {
            }
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-36s median %7.2f ms  best %7.2f ms  line %6.2f ms  ratio %.3f (best %.3f)%s\n",
                what, ms[ms.size() / 2], ms.front(), kLineMs, ms[ms.size() / 2] / kLineMs,
                ms.front() / kLineMs, failures ? "  FAILED ROUNDS" : "");
    if (failures)
        std::printf("  %d of %d rounds failed\n", failures, kRounds);
}

// The pseudo-terminal as the program's own line handles it: raw, poll then read
// one byte, the input flushed before each command.
void directPty(sim::TurnstileSim &controller)
{
    const int fd = open(controller.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B9600);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
    measure(
        "pseudo-terminal directly", controller,
        [fd](const std::uint8_t *b, int n) { return write(fd, b, n) == n; },
        [fd](std::uint8_t *b, int ms) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0)
                return 2;
            return read(fd, b, 1) == 1 ? 0 : 1;
        },
        [fd] { tcflush(fd, TCIFLUSH); });
    close(fd);
}

// The least any client can take through the same server: a plain socket with
// Nagle off, poll then recv, nothing discarded. What the server and the two
// extra hops cost on this machine, against which the port object is judged.
void bareClient(sim::TurnstileSim &controller, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        std::printf("minimal client: cannot connect\n");
        close(fd);
        return;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const WriteFn write = [fd](const std::uint8_t *b, int n) { return ::write(fd, b, n) == n; };
    const ReadByteFn readByte = [fd](std::uint8_t *b, int ms) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return 2;
        return recv(fd, b, 1, 0) == 1 ? 0 : 1;
    };
    // As with the port object: the server opens its device with the connection.
    readAll(controller, write, readByte, [] {});
    measure("ser2net, raw TCP, minimal client", controller, write, readByte, [] {});
    close(fd);
}

void throughSer2net(sim::TurnstileSim &controller, bool rfc2217, bool lowLatency)
{
    Ser2net server(controller.slavePath(), rfc2217, 0, lowLatency);
    const std::string text =
        std::string(rfc2217 ? "rfc2217" : "tcp") + "://127.0.0.1:" + std::to_string(server.port());
    // The program's own port object, given the address as its port name.
    TSerialPort line;
    if (!line.OpenPort(QString::fromStdString(text), kDefaultModeDefinition)) {
        std::printf("%s: cannot open (%s)\n", text.c_str(),
                    PortFailureText(line.LastFailure()).toLocal8Bit().constData());
        return;
    }
    // One read all first: the server opens its device with the connection.
    readAll(
        controller, [&](const std::uint8_t *b, int n) { return line.WriteData(b, n); },
        [&](std::uint8_t *b, int ms) { return int(line.ReadByte(b, ms)); },
        [&] { line.DiscardInput(); });
    const std::string what = std::string(rfc2217 ? "ser2net, RFC 2217" : "ser2net, raw TCP") +
                             (lowLatency ? ", low latency" : "");
    measure(
        what.c_str(), controller,
        [&](const std::uint8_t *b, int n) { return line.WriteData(b, n); },
        [&](std::uint8_t *b, int ms) { return int(line.ReadByte(b, ms)); },
        [&] { line.DiscardInput(); });
    line.ClosePort();
    if (!rfc2217 && lowLatency)
        bareClient(controller, server.port());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        kRounds = std::max(1, std::atoi(argv[1]));
    QTemporaryDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    sim::TurnstileSim controller(kBaud);
    std::printf("Network line benchmark: read all of %d rows, simulator paced at %d baud, "
                "median of %d\n",
                kRows, kBaud, kRounds);
    directPty(controller);
    // ser2net as installed, then as a device server for a request-reply protocol
    // is set up: no wait for more bytes after each byte from the device, no Nagle.
    for (const bool lowLatency : {false, true}) {
        throughSer2net(controller, false, lowLatency);
        throughSer2net(controller, true, lowLatency);
    }
    return 0;
}
