#include "platform/NetSocket.h"

#include "platform/Deadline.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

// Unacknowledged data for this long means the connection is gone (a cable pulled
// at the device server), rather than the kernel's retries for a quarter of an hour;
// keep-alive finds the same on an idle line.
constexpr unsigned kUserTimeoutMs = 5000;
constexpr int kKeepIdleS = 10, kKeepIntervalS = 2, kKeepCount = 3;
constexpr int kSendBuffer = 64 * 1024;

NetOpenResult failure(NetOpenFailure kind, int error = 0)
{
    NetOpenResult r;
    r.failure = kind;
    if (kind == NetOpenFailure::System)
        r.error = error;
    return r;
}

NetResolverFailure resolverFailureOf(int status)
{
    switch (status) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return NetResolverFailure::NoSuchName;
    case EAI_AGAIN:
        return NetResolverFailure::TryAgain;
    case EAI_FAIL:
        return NetResolverFailure::Failed;
    default:
        return NetResolverFailure::Other;
    }
}

// ---- the lock files --------------------------------------------------------

// The folder for the lock files: private to this user, so no one else can hold
// or swap our locks. Empty, with the folder and the fault in `why` (EPERM in
// errno for a folder that is not safe), when no safe folder can be had.
std::string lockFolder(NetLockProblem &why)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool inRuntime = runtime && runtime[0] == '/';
    const std::string folder = inRuntime ? std::string(runtime) + "/morvalin"
                                         : "/tmp/morvalin-" + std::to_string(geteuid());
    why.folder = folder;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why.fault = inRuntime && errno == ENOENT ? NetLockFault::RuntimeFolderMissing
                                                 : NetLockFault::System;
        if (why.fault == NetLockFault::RuntimeFolderMissing)
            why.folder = runtime;
        return {};
    }
    struct stat st {
    };
    if (lstat(folder.c_str(), &st) != 0) {
        why.fault = NetLockFault::System;
        return {};
    }
    why.mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode))
        why.fault = NetLockFault::SymbolicLink;
    else if (!S_ISDIR(st.st_mode))
        why.fault = NetLockFault::NotAFolder;
    else if (st.st_uid != geteuid())
        why.fault = NetLockFault::NotOurs;
    else if ((st.st_mode & 077) != 0)
        why.fault = NetLockFault::OpenToOthers;
    if (why.fault != NetLockFault::None) {
        errno = EPERM;
        return {};
    }
    return folder;
}

int takeLock(const std::string &name, NetLockProblem &why)
{
    const std::string folder = lockFolder(why);
    if (folder.empty())
        return -1;
    const std::string path = folder + "/" + name + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        why.fault = NetLockFault::System;
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

void dropLock(int &fd)
{
    if (fd >= 0)
        close(fd); // the lock goes with the descriptor; the file stays for the next
    fd = -1;
}

// ---- name resolution within a bound ----------------------------------------

struct AddrInfoList {
    addrinfo *list = nullptr;
    ~AddrInfoList()
    {
        if (list)
            freeaddrinfo(list);
    }
};

// getaddrinfo has no time limit of its own, so a name is resolved on a thread of
// its own that may outlive the wait; it owns its result until someone takes it.
struct Resolution {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    AddrInfoList result;
};

// 0 with `out` filled, an EAI_* code, or EAI_AGAIN with `timedOut` set.
int resolve(const NetAddress &a, Clock::time_point deadline, AddrInfoList &out, bool &timedOut)
{
    timedOut = false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    const std::string service = std::to_string(a.port);
    if (a.hostKind != NetHostKind::Name) {
        hints.ai_flags |= AI_NUMERICHOST;
        return getaddrinfo(a.host.c_str(), service.c_str(), &hints, &out.list);
    }
    auto job = std::make_shared<Resolution>();
    std::thread([job, host = a.host, service, hints] {
        addrinfo *list = nullptr;
        const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
        const std::lock_guard<std::mutex> lock(job->mutex);
        job->status = status;
        job->result.list = list;
        job->finished = true;
        job->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(job->mutex);
    if (!job->done.wait_until(lock, deadline, [&] { return job->finished; })) {
        timedOut = true;
        return EAI_AGAIN;
    }
    std::swap(out.list, job->result.list);
    return job->status;
}

// ---- connecting -----------------------------------------------------------

// A connected non-blocking socket, or -1 with the reason in `result`.
int connectWithin(const addrinfo *list, Clock::time_point deadline, NetOpenResult &result)
{
    bool refused = false;
    int lastError = EHOSTUNREACH;
    for (const addrinfo *ai = list; ai; ai = ai->ai_next) {
        const int fd =
            socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int error = 0;
        if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                for (;;) {
                    pollfd p{fd, POLLOUT, 0};
                    const int r = poll(&p, 1, MsUntil(deadline));
                    if (r < 0 && errno == EINTR)
                        continue;
                    if (r < 0) {
                        error = errno;
                    } else if (r == 0) {
                        error = ETIMEDOUT;
                    } else {
                        socklen_t len = sizeof error;
                        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                            error = errno;
                    }
                    break;
                }
            }
        }
        if (error == 0)
            return fd;
        close(fd);
        if (error == ETIMEDOUT) {
            result = failure(refused ? NetOpenFailure::Refused : NetOpenFailure::Timeout);
            return -1;
        }
        if (error == ECONNREFUSED)
            refused = true;
        else
            lastError = error;
    }
    result =
        refused ? failure(NetOpenFailure::Refused) : failure(NetOpenFailure::System, lastError);
    return -1;
}

// A server that sends with Nagle's algorithm holds its next small segment (the
// rest of a reply that its device read in pieces) until this end acknowledges
// the last one; a delayed acknowledgement would add up to 40 ms to that reply.
// The kernel drops back to delayed acknowledgements by itself, so this is asked
// again after every read.
void ackAtOnce(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

void tune(int fd)
{
    // One-byte commands go out at once instead of waiting for the previous reply's
    // acknowledgement.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs);
    // This end sends commands and option answers, a few bytes each. A send buffer
    // of this size (the kernel's would grow to megabytes) lets a server that does
    // not read what it is sent show as one within moments, while it floods.
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    ackAtOnce(fd);
}

// "host:port" of the connected peer, in numeric form.
bool peerEndpoint(int fd, std::string &host, unsigned &port)
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&ss);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (ss.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&ss);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    } else {
        return false;
    }
    host = text;
    return true;
}

} // namespace

namespace netsock
{

std::intptr_t TakeLock(const std::string &name, NetLockProblem &why, int &error)
{
    const int fd = takeLock(name, why);
    error = fd < 0 ? errno : 0;
    return fd < 0 ? kNone : fd;
}

void DropLock(std::intptr_t &lock)
{
    int fd = static_cast<int>(lock);
    dropLock(fd);
    lock = kNone;
}

std::intptr_t Connect(const NetAddress &address, Clock::time_point deadline, NetOpenResult &result)
{
    AddrInfoList addresses;
    bool timedOut = false;
    const int status = resolve(address, deadline, addresses, timedOut);
    if (status != 0) {
        if (timedOut)
            result = failure(NetOpenFailure::Timeout);
        else if (status == EAI_SYSTEM)
            result = failure(NetOpenFailure::System, errno);
        else {
            result = failure(NetOpenFailure::UnknownHost);
            result.resolver = resolverFailureOf(status);
        }
        return kNone;
    }
    const int fd = connectWithin(addresses.list, deadline, result);
    return fd < 0 ? kNone : fd;
}

void Tune(std::intptr_t socket)
{
    tune(static_cast<int>(socket));
}

void AckAtOnce(std::intptr_t socket)
{
    ackAtOnce(static_cast<int>(socket));
}

bool PeerEndpoint(std::intptr_t socket, std::string &host, unsigned &port)
{
    return peerEndpoint(static_cast<int>(socket), host, port);
}

Io Send(std::intptr_t socket, const std::uint8_t *bytes, std::size_t count, std::size_t &done)
{
    done = 0;
    for (;;) {
        const ssize_t n = ::send(static_cast<int>(socket), bytes, count, MSG_NOSIGNAL);
        if (n >= 0) {
            done = static_cast<std::size_t>(n);
            return n > 0 || count == 0 ? Io::Done : Io::WouldBlock;
        }
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Io::WouldBlock : Io::Failed;
    }
}

Io Receive(std::intptr_t socket, std::uint8_t *bytes, std::size_t count, std::size_t &done,
           bool peek)
{
    done = 0;
    for (;;) {
        const ssize_t n =
            ::recv(static_cast<int>(socket), bytes, count, MSG_DONTWAIT | (peek ? MSG_PEEK : 0));
        if (n > 0) {
            done = static_cast<std::size_t>(n);
            return Io::Done;
        }
        if (n == 0)
            return Io::Closed;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Io::WouldBlock : Io::Failed;
    }
}

int Wait(std::intptr_t socket, bool forWriting, int ms)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pollfd p{static_cast<int>(socket), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
        const int r = ::poll(&p, 1, MsUntil(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
}

std::size_t Queued(std::intptr_t socket)
{
    int queued = 0;
    if (::ioctl(static_cast<int>(socket), FIONREAD, &queued) != 0)
        return 0;
    return queued > 0 ? static_cast<std::size_t>(queued) : 0;
}

std::intptr_t WaitHandle(std::intptr_t socket, std::intptr_t &)
{
    return socket;
}

void Close(std::intptr_t &socket, std::intptr_t &)
{
    if (socket != kNone)
        ::close(static_cast<int>(socket));
    socket = kNone;
}

} // namespace netsock
