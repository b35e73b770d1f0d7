// The simulator's pseudo-terminal and its TCP port on Linux.

#include "SimLine.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace sim
{

namespace
{

[[noreturn]] void throwErrno(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

int msUntil(SimLine::Clock::time_point deadline)
{
    const auto left = deadline - SimLine::Clock::now();
    if (left <= SimLine::Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// What both lines share: a descriptor to talk on and a pipe that ends waits.
class FdLine : public SimLine
{
  public:
    FdLine()
    {
        int wake[2];
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
            throwErrno("pipe2");
        wakeRead_ = wake[0];
        wakeWrite_ = wake[1];
    }
    ~FdLine() override
    {
        ::close(wakeRead_);
        ::close(wakeWrite_);
    }

    void OnServingThread() override
    {
        // The default 50 us timer slack would add to every paced byte's deadline.
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    }

    bool Sleep(int ms) override
    {
        pollfd wake{wakeRead_, POLLIN, 0};
        return ::poll(&wake, 1, ms) <= 0;
    }

    void Wake() override
    {
        const std::uint8_t byte = 1;
        // The pipe is never drained: once written, every wait ends.
        [[maybe_unused]] auto written = ::write(wakeWrite_, &byte, 1);
    }

    bool Write(const std::uint8_t *bytes, std::size_t n, Clock::time_point giveUp) override
    {
        while (n > 0) {
            const int fd = talk();
            if (fd < 0)
                return true;
            const ssize_t w = ::write(fd, bytes, n);
            if (w > 0) {
                bytes += w;
                n -= static_cast<std::size_t>(w);
                continue;
            }
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0 && errno != EAGAIN)
                return true; // nobody on the line: the bytes are lost, as on a real one
            const int left = msUntil(giveUp);
            if (left <= 0)
                return true;
            pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
            if (::poll(fds, 2, left) > 0 && fds[1].revents != 0)
                return false;
        }
        return true;
    }

  protected:
    // The descriptor bytes go out on now; -1 when nobody is on the line.
    virtual int talk() const = 0;
    int wakeRead_ = -1, wakeWrite_ = -1;
};

class PtyLine : public FdLine
{
  public:
    PtyLine()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0)
            throwErrno("posix_openpt");
        try {
            if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
                throwErrno("grantpt/unlockpt");
            char name[128];
            if (::ptsname_r(master_, name, sizeof name) != 0)
                throwErrno("ptsname_r");
            path_ = name;
            // Held for the line's whole life and never read: without it the
            // master reports a hang-up whenever no program has the slave open,
            // and polling it would spin.
            ownSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (ownSlave_ < 0)
                throwErrno("open pseudo-terminal slave");
            // The slave's line discipline would otherwise echo our replies back to
            // us and turn 0x0D into 0x0A before the program has set its own mode.
            termios tio{};
            if (::tcgetattr(ownSlave_, &tio) != 0)
                throwErrno("tcgetattr");
            ::cfmakeraw(&tio);
            if (::tcsetattr(ownSlave_, TCSANOW, &tio) != 0)
                throwErrno("tcsetattr");
            const int flags = ::fcntl(master_, F_GETFL);
            if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0)
                throwErrno("fcntl");
        } catch (...) {
            Close();
            throw;
        }
    }
    ~PtyLine() override { Close(); }

    long Read(std::uint8_t *buffer, std::size_t size) override
    {
        for (;;) {
            if (master_ < 0)
                return -1;
            pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return 0;
            }
            if (fds[1].revents != 0)
                return 0;
            const ssize_t n = ::read(master_, buffer, size);
            if (n > 0)
                return n;
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // EIO: no slave is open. Our own slave descriptor prevents that, but
            // should it happen, the caller waits for a peer without spinning.
            return -1;
        }
    }

    void Close() override
    {
        for (int *fd : {&master_, &ownSlave_}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    std::string Where() const override { return path_; }

  private:
    int talk() const override { return master_; }
    int master_ = -1;
    int ownSlave_ = -1;
    std::string path_;
};

class TcpLine : public FdLine
{
  public:
    TcpLine(const std::string &host, int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
            errno = EINVAL;
            throwErrno("not a numeric IPv4 address");
        }
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listener_ < 0)
            throwErrno("socket");
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0) {
            const int e = errno;
            ::close(listener_);
            errno = e;
            throwErrno("bind/listen");
        }
        socklen_t len = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &len);
        where_ = "tcp://" + host + ":" + std::to_string(ntohs(address.sin_port));
    }
    ~TcpLine() override { Close(); }

    long Read(std::uint8_t *buffer, std::size_t size) override
    {
        for (;;) {
            if (listener_ < 0)
                return -1;
            const int watched = client_ >= 0 ? client_ : listener_;
            pollfd fds[2] = {{watched, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return 0;
            }
            if (fds[1].revents != 0)
                return 0;
            if (client_ < 0) {
                client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (client_ >= 0) {
                    const int on = 1;
                    ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                }
                continue;
            }
            const ssize_t n = ::recv(client_, buffer, size, 0);
            if (n > 0)
                return n;
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // The program let go: the next one may connect.
            ::close(client_);
            client_ = -1;
        }
    }

    void Close() override
    {
        for (int *fd : {&client_, &listener_}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    std::string Where() const override { return where_; }

  private:
    int talk() const override { return client_; }
    int listener_ = -1;
    int client_ = -1;
    std::string where_;
};

} // namespace

std::unique_ptr<SimLine> OpenPtyLine()
{
    return std::make_unique<PtyLine>();
}

std::unique_ptr<SimLine> OpenTcpLine(const std::string &host, int port)
{
    return std::make_unique<TcpLine>(host, port);
}

} // namespace sim
