#include "LoopbackPeers.h"

#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace
{

using Clock = std::chrono::steady_clock;

// The cast cuts off fractions, so 1 is added: with 0.4 ms left, poll gets 1 and not 0, which would
// make the caller spin. A deadline passed by a whole millisecond or more gives 0.
int msLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left) + 1;
}

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

// Binding to port 0 lets the kernel choose, and getsockname() reads the choice back. The socket is
// closed before returning so that another process can bind the port, which therefore is not
// reserved.
int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        throw std::runtime_error("no loopback port");
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

ScriptedServer::ScriptedServer(Script script)
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        listen(listener_, 4) != 0)
        throw std::runtime_error("cannot listen on the loopback");
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, when the listener and port are set. The thread gives up after 10 seconds
    // without a connection.
    thread_ = std::thread([this, script = std::move(script)] {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1)
            return;
        // Close-on-exec keeps a process spawned meanwhile from inheriting the connection and
        // holding it open after the script ends.
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        script(fd);
        close(fd);
    });
}

ScriptedServer::~ScriptedServer()
{
    // The thread uses the listener, so it must have ended before the descriptor is closed and its
    // number can be reused.
    join();
    close(listener_);
}

void ScriptedServer::join()
{
    // A script that never got its connection ends with the listener's poll.
    shutdown(listener_, SHUT_RDWR);
    // Makes a second call harmless: a test may join by itself, and the destructor joins again.
    if (thread_.joinable())
        thread_.join();
}

void SendAll(int fd, const Bytes &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE, which would end the
        // test program. A partial send continues from where it stopped.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

namespace
{

// Reads what arrives until `done` says so, the peer closes or the deadline.
Bytes receive(int fd, const std::function<bool(const Bytes &)> &done,
              std::chrono::milliseconds timeout, bool *closed = nullptr)
{
    Bytes got;
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!done(got)) {
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, msLeft(deadline));
        if (r == 0)
            break;
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        std::uint8_t buffer[1024];
        // Does not block even if poll reported data that is no longer there, so the deadline
        // holds.
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            got.insert(got.end(), buffer, buffer + n);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // Both an orderly end (0 bytes) and an error such as a reset count as closed. EAGAIN
            // and EINTR only lead to another round.
            if (closed)
                *closed = true;
            break;
        }
        // A peer that sends without pause keeps poll ready even with no time left, so the deadline
        // is checked here too.
        if (Clock::now() >= deadline)
            break;
    }
    return got;
}

} // namespace

Bytes ReceiveCount(int fd, std::size_t n, std::chrono::milliseconds timeout)
{
    // The result may be longer than asked for, since whatever has arrived is taken up to 1024
    // bytes at a time.
    return receive(
        fd, [n](const Bytes &b) { return b.size() >= n; }, timeout);
}

Bytes ReceiveUntil(int fd, const Bytes &tail, std::chrono::milliseconds timeout)
{
    return receive(
        fd,
        [&tail](const Bytes &b) {
            // The size is tested first, as stepping back from the end would otherwise leave the
            // buffer. Bytes that arrive together with the tail but after it prevent a match.
            return b.size() >= tail.size() &&
                   std::equal(tail.begin(), tail.end(), b.end() - static_cast<long>(tail.size()));
        },
        timeout);
}

bool PeerClosed(int fd, std::chrono::milliseconds timeout)
{
    bool closed = false;
    receive(
        fd, [](const Bytes &) { return false; }, timeout, &closed);
    return closed;
}

Ser2net::Ser2net(std::string device, bool rfc2217, int port, bool lowLatency)
    : device_(std::move(device)), rfc2217_(rfc2217), port_(port ? port : FreeLoopbackPort()),
      lowLatency_(lowLatency)
{
    start();
}

Ser2net::~Ser2net()
{
    stop();
}

void Ser2net::start()
{
    // After stop() a new start uses the same port, so a test can let the server go away and come
    // back.
    if (child_.running())
        return;
    const std::string config = dir_.path().toStdString() + "/ser2net.yaml";
    const std::string log = dir_.path().toStdString() + "/ser2net.log";
    {
        // The block closes the stream, so the configuration is wholly on disk before ser2net reads
        // it.
        std::ofstream out(config);
        out << "%YAML 1.1\n---\n"
            << "connection: &line\n"
            << "  accepter: " << (rfc2217_ ? "telnet(rfc2217)," : "")
            << (lowLatency_ ? "tcp(nodelay)," : "tcp,") << "127.0.0.1," << port_ << "\n"
            << "  connector: serialdev," << device_ << ",9600n81,local\n";
        if (lowLatency_)
            out << "  options:\n    chardelay: false\n";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is opened first and standard error then made a copy of it. Appending keeps
    // the log of earlier starts.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // -n -d: foreground, log to the output; -u: no UUCP lock files, which need a
    // folder an ordinary user may not write.
    const char *argv[] = {"ser2net", "-n", "-d", "-u", "-c", config.c_str(), nullptr};
    pid_t pid = -1;
    // Debian installs it where an ordinary user's PATH does not look.
    const char *program = access("/usr/sbin/ser2net", X_OK) == 0 ? "/usr/sbin/ser2net" : "ser2net";
    // posix_spawnp() returns the error number itself and does not report it through errno.
    const int rc =
        posix_spawnp(&pid, program, &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start ser2net (scripts/install-deps installs it): " +
                                 std::string(strerror(rc)));
    child_ = ChildGuard(pid);
    exited_ = false;
    // The wait ends on success or on the child's exit, so exited_ is looked at again to tell them
    // apart.
    if (!WaitUntil([this] { return listening() || exited_; }) || exited_) {
        stop();
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        throw std::runtime_error("ser2net does not listen on port " + std::to_string(port_) +
                                 ":\n" + text.str());
    }
}

void Ser2net::stop()
{
    child_.stop();
}

// Whether the child has its listening socket: the kernel's table of the child's
// network namespace lists it in state 0A (LISTEN). No connection is made to look.
bool Ser2net::listening()
{
    if (child_.waitExit(std::chrono::milliseconds(0))) {
        exited_ = true;
        return false;
    }
    char portHex[8];
    // The table writes ports as four hex digits: 4001 becomes ":0FA1", the last five characters of
    // the local address.
    std::snprintf(portHex, sizeof portHex, ":%04X", port_);
    std::ifstream table("/proc/" + std::to_string(child_.pid()) + "/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local.size() > 5 && local.substr(local.size() - 5) == portHex && state == "0A")
            return true;
    }
    return false;
}
