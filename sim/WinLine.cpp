// The simulator's line on Windows: a TCP port through Winsock (Windows has no
// pseudo-terminals).

#include "SimLine.h"

#include <winsock2.h>

#include <ws2tcpip.h>

#include <atomic>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace sim
{

namespace
{

// The longest a wait sleeps before it looks whether it was woken: Winsock's
// poll waits on sockets only.
constexpr int kWakeCheckMs = 20;

[[noreturn]] void throwWsa(const char *what)
{
    throw std::system_error(WSAGetLastError(), std::system_category(), what);
}

// Rounds up, so 0 means the deadline has truly passed: with 0.4 ms left this gives 1, where
// truncation would give 0 and make Write give up early.
int msUntil(SimLine::Clock::time_point deadline)
{
    const auto left = deadline - SimLine::Clock::now();
    if (left <= SimLine::Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Serves one program at a time. Read accepts connections as well as reading, so nobody gets onto
// the line unless Read is being called. Both sockets are non-blocking and each wait is cut into
// short slices, which is how Wake gets noticed.
class TcpLine : public SimLine
{
  public:
    TcpLine(const std::string &host, int port)
    {
        WSADATA data{};
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("Winsock did not start");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(port));
        if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
            throw std::runtime_error("not a numeric IPv4 address: " + host);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (listener_ == INVALID_SOCKET)
            throwWsa("socket");
        // Another program on the same port is an error, not a silent share.
        const BOOL exclusive = TRUE;
        setsockopt(listener_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char *>(&exclusive), sizeof exclusive);
        if (bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            listen(listener_, 1) != 0) {
            // Saved first, because closesocket may overwrite the last error.
            const int e = WSAGetLastError();
            closesocket(listener_);
            throw std::system_error(e, std::system_category(), "bind/listen");
        }
        u_long nonBlocking = 1;
        ioctlsocket(listener_, FIONBIO, &nonBlocking);
        // With port 0 the system picks a free port at bind, so the real number is read back for
        // where_.
        int len = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &len);
        where_ = "tcp://" + host + ":" + std::to_string(ntohs(address.sin_port));
    }
    ~TcpLine() override { Close(); }

    // Returns the number of bytes read, 0 once woken, or -1 when the line is closed. A program
    // disconnecting is not reported: Read goes back to waiting for the next one.
    long Read(std::uint8_t *buffer, std::size_t size) override
    {
        for (;;) {
            if (woken_)
                return 0;
            if (listener_ == INVALID_SOCKET)
                return -1;
            WSAPOLLFD p{};
            // While a client is connected the listener is not polled, so a second program waits in
            // the backlog until the first one leaves.
            p.fd = client_ != INVALID_SOCKET ? client_ : listener_;
            p.events = POLLRDNORM;
            const int r = WSAPoll(&p, 1, kWakeCheckMs);
            if (r <= 0)
                continue;
            if (client_ == INVALID_SOCKET) {
                // The listener is non-blocking, so if the pending connection has vanished since
                // the poll, this fails at once and the loop polls again.
                client_ = accept(listener_, nullptr, nullptr);
                if (client_ != INVALID_SOCKET) {
                    u_long nonBlocking = 1;
                    ioctlsocket(client_, FIONBIO, &nonBlocking);
                    const BOOL on = TRUE;
                    // Sends small writes at once instead of holding them back to be merged, which
                    // would distort the timing of replies.
                    setsockopt(client_, IPPROTO_TCP, TCP_NODELAY,
                               reinterpret_cast<const char *>(&on), sizeof on);
                }
                continue;
            }
            const int n =
                recv(client_, reinterpret_cast<char *>(buffer), static_cast<int>(size), 0);
            if (n > 0)
                return n;
            if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
                continue;
            // The program let go: the next one may connect.
            closesocket(client_);
            client_ = INVALID_SOCKET;
        }
    }

    // False means only that the line was woken. Bytes dropped because of a send error or a passed
    // deadline still count as true.
    bool Write(const std::uint8_t *bytes, std::size_t n, Clock::time_point giveUp) override
    {
        while (n > 0) {
            if (woken_)
                return false;
            if (client_ == INVALID_SOCKET)
                return true; // nobody on the line: the bytes are lost, as on a real one
            const int w =
                send(client_, reinterpret_cast<const char *>(bytes), static_cast<int>(n), 0);
            // A send may take only part: of 10 bytes with 4 accepted, the next round sends the
            // remaining 6.
            if (w > 0) {
                bytes += w;
                n -= static_cast<std::size_t>(w);
                continue;
            }
            // The broken client is left in place here; Read finds the failure and closes it.
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                return true;
            const int left = msUntil(giveUp);
            if (left <= 0)
                return true;
            WSAPOLLFD p{};
            p.fd = client_;
            p.events = POLLWRNORM;
            // The result is not needed, since the next send shows whether there is room.
            WSAPoll(&p, 1, std::min(left, kWakeCheckMs));
        }
        return true;
    }

    bool Sleep(int ms) override
    {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (!woken_ && Clock::now() < until)
            std::this_thread::sleep_for(
                std::min(std::chrono::milliseconds(kWakeCheckMs),
                         std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now())));
        return !woken_;
    }

    // Nothing in this class resets the flag, so later reads and sleeps also end at once.
    void Wake() override { woken_ = true; }

    void Close() override
    {
        // Resetting each handle makes a second Close harmless, as when the destructor follows an
        // explicit call.
        for (SOCKET *s : {&client_, &listener_}) {
            if (*s != INVALID_SOCKET)
                closesocket(*s);
            *s = INVALID_SOCKET;
        }
    }

    std::string Where() const override { return where_; }

  private:
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET client_ = INVALID_SOCKET;
    std::atomic<bool> woken_{false};
    std::string where_;
};

} // namespace

std::unique_ptr<SimLine> OpenPtyLine()
{
    throw std::runtime_error("Windows has no pseudo-terminals: serve a TCP port (--tcp)");
}

std::unique_ptr<SimLine> OpenTcpLine(const std::string &host, int port)
{
    return std::make_unique<TcpLine>(host, port);
}

} // namespace sim
