#include "platform/NetLine.h"

#include "platform/Deadline.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

// Nobody asked for data that arrives between commands, and the next command drops
// it: a line keeps the newest this much, however much a server sends.
constexpr std::size_t kKeptUnread = 64 * 1024;
// Answers owed to the server and not taken by its socket: a few bytes each, so
// this many means a server that sends requests and does not read.
constexpr std::size_t kMaxOwed = 64 * 1024;
// What one recv takes, and how many of those one Poll makes at most, so that a
// flooded line hands the event loop back between slices.
constexpr std::size_t kChunk = 16 * 1024;
constexpr int kPollChunks = 16;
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

NetOpenResult lockFailure(int error, NetLockProblem problem)
{
    NetOpenResult r = failure(NetOpenFailure::System, error);
    r.lock = std::move(problem);
    return r;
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

// A file name for "host:port": the host's characters are letters, digits, '.',
// '-' and (IPv6) ':', so replacing ':' keeps it one name per endpoint. A host
// name may be 253 characters, more than a file name may hold with the rest: a
// long one keeps its start and gets a hash of the whole in place of its end.
std::string lockName(const std::string &prefix, const std::string &host, unsigned port)
{
    constexpr std::size_t kKeptHost = 120;
    std::string shown = host;
    if (host.size() > kKeptHost) {
        std::uint64_t hash = 0xcbf29ce484222325ULL; // FNV-1a
        for (const unsigned char c : host)
            hash = (hash ^ c) * 0x100000001b3ULL;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        shown = host.substr(0, kKeptHost) + "~" + hex;
    }
    std::string name = prefix + shown + "_" + std::to_string(port);
    std::replace(name.begin(), name.end(), ':', '_');
    return name;
}

// The locked descriptor, or -1 with errno (EBUSY: held elsewhere) and, for a
// fault of the folder or the file, what it was in `why`.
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

NetLine::NetLine() = default;

NetLine::~NetLine()
{
    Close();
}

NetOpenResult NetLine::Open(const NetAddress &address, const DCB &settings,
                            std::chrono::milliseconds bound)
{
    Close();
    const Clock::time_point deadline = Clock::now() + bound;

    NetLockProblem lockProblem;
    nameLock_ = takeLock(lockName("name-", address.host, address.port), lockProblem);
    if (nameLock_ < 0)
        return errno == EBUSY ? failure(NetOpenFailure::Busy)
                              : lockFailure(errno, std::move(lockProblem));

    AddrInfoList addresses;
    bool timedOut = false;
    const int status = resolve(address, deadline, addresses, timedOut);
    if (status != 0) {
        dropLock(nameLock_);
        if (timedOut)
            return failure(NetOpenFailure::Timeout);
        if (status == EAI_SYSTEM)
            return failure(NetOpenFailure::System, errno);
        NetOpenResult r = failure(NetOpenFailure::UnknownHost);
        r.resolver = resolverFailureOf(status);
        return r;
    }

    NetOpenResult result;
    const int fd = connectWithin(addresses.list, deadline, result);
    if (fd < 0) {
        dropLock(nameLock_);
        return result;
    }
    tune(fd);
    std::string peerHost;
    unsigned peerPort = 0;
    if (peerEndpoint(fd, peerHost, peerPort)) {
        peerLock_ = takeLock(lockName("peer-", peerHost, peerPort), lockProblem);
        if (peerLock_ < 0) {
            const int e = errno;
            close(fd);
            dropLock(nameLock_);
            return e == EBUSY ? failure(NetOpenFailure::Busy)
                              : lockFailure(e, std::move(lockProblem));
        }
    }

    fd_ = fd;
    address_ = address;
    failed_ = false;
    if (address.scheme == NetScheme::Rfc2217) {
        telnet_ = std::make_unique<TelnetCodec>();
        const Bytes start = telnet_->Start();
        out_.insert(out_.end(), start.begin(), start.end());
        telnet_->SetSettings(ComPortSettingsFromDcb(settings), out_);
        const Clock::time_point answered = std::min(deadline, Clock::now() + kNetNegotiationBound);
        bool closed = flush(deadline) != Flush::Done;
        // Ready when the server has taken the option and answered the settings:
        // before that its device may not be open, and a first command would wait.
        auto settled = [this] {
            return telnet_->Control() == ComPortControl::Refused ||
                   (telnet_->Control() == ComPortControl::Agreed && telnet_->SettingsAnswered());
        };
        // Each turn takes one slice of what arrived: a server that floods the
        // line ends the wait at its bound all the same.
        while (!closed && !settled() && Clock::now() < answered) {
            const Pump p = pump(answered);
            if (p == Pump::Timeout)
                break;
            closed = p == Pump::Failed;
        }
        // Answers still owed when the wait ends, with the socket taking none of
        // them: a server that sends and does not read is no line to use.
        if (!closed && !out_.empty() && flush(Clock::now()) != Flush::Done) {
            notReading_ = true;
            closed = true;
        }
        if (closed) {
            const bool notReading = notReading_;
            Close();
            return failure(notReading ? NetOpenFailure::NotReading : NetOpenFailure::Closed);
        }
    }
    return {};
}

bool NetLine::Close()
{
    if (fd_ < 0)
        return false;
    close(fd_);
    fd_ = -1;
    dropLock(peerLock_);
    dropLock(nameLock_);
    failed_ = false;
    notReading_ = false;
    telnet_.reset();
    // Given back, not only emptied.
    Bytes().swap(in_);
    head_ = 0;
    Bytes().swap(out_);
    return true;
}

void NetLine::fail()
{
    failed_ = true;
    Bytes().swap(out_);
}

NetLine::Flush NetLine::flush(Clock::time_point deadline)
{
    std::size_t sent = 0;
    Flush outcome = Flush::Done;
    while (sent < out_.size()) {
        const ssize_t n = send(fd_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            outcome = Flush::Failed;
            break;
        }
        const int wait = MsUntil(deadline);
        if (wait == 0) {
            outcome = Flush::Stalled;
            break;
        }
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, wait) < 0 && errno != EINTR) {
            outcome = Flush::Failed;
            break;
        }
    }
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(sent));
    if (outcome == Flush::Failed)
        fail();
    return outcome;
}

void NetLine::take(const std::uint8_t *bytes, std::size_t count)
{
    if (!telnet_) {
        in_.insert(in_.end(), bytes, bytes + count);
    } else {
        const std::size_t owed = out_.size();
        telnet_->Receive(bytes, count, in_, out_);
        // Answers are a few bytes; what the socket does not take now goes out
        // before the next data, unless they pile up unread.
        if (out_.size() != owed && flush(Clock::now()) == Flush::Stalled &&
            out_.size() > kMaxOwed) {
            notReading_ = true;
            fail();
        }
    }
    // The oldest unread bytes go first; the buffer is moved down only once the
    // dropped part is as large as what is kept, so each byte is copied once.
    if (in_.size() - head_ > kKeptUnread)
        head_ = in_.size() - kKeptUnread;
    if (head_ >= kKeptUnread) {
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

NetLine::Pump NetLine::pump(Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int r = poll(&p, 1, MsUntil(deadline));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            fail();
            return Pump::Failed;
        }
        if (r == 0)
            return Pump::Timeout;
        std::uint8_t buffer[kChunk];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            ackAtOnce(fd_);
            take(buffer, static_cast<std::size_t>(n));
            return failed_ ? Pump::Failed : Pump::Progress;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (MsUntil(deadline) == 0)
                return Pump::Timeout;
            continue;
        }
        fail(); // end of stream or a reset
        return Pump::Failed;
    }
}

bool NetLine::WriteData(const void *buffer, int count)
{
    if (fd_ < 0 || failed_ || count < 0 || (count > 0 && buffer == nullptr))
        return false;
    const Clock::time_point deadline = Clock::now() + kLineWriteBound;
    // The server's flow-control suspend holds the line as CTS would: wait within
    // the bound, taking in what arrives meanwhile.
    while (telnet_ && telnet_->Suspended()) {
        if (Clock::now() >= deadline || pump(deadline) != Pump::Progress)
            return false;
    }
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    if (telnet_)
        TelnetCodec::EscapeData(bytes, static_cast<std::size_t>(count), out_);
    else
        out_.insert(out_.end(), bytes, bytes + count);
    // A connection that takes nothing for the whole bound has stopped reading: keeping
    // the rest for later would send a stale command, dropping it could cut an escape.
    if (flush(deadline) != Flush::Done) {
        fail();
        return false;
    }
    return true;
}

int NetLine::ReadByte(std::uint8_t *buffer, int milliseconds)
{
    if (fd_ < 0 || buffer == nullptr)
        return 1;
    const int limit =
        milliseconds < 0 ? kLineReadLimitMs : std::min(milliseconds, kLineReadLimitMs);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit);
    for (;;) {
        if (head_ < in_.size()) {
            *buffer = in_[head_++];
            if (head_ == in_.size()) {
                in_.clear();
                head_ = 0;
            }
            return 0;
        }
        if (failed_)
            return 1;
        const Pump p = pump(deadline);
        if (p == Pump::Timeout)
            return 2;
        // Commands without data, or data that is still coming, end the wait at its
        // deadline all the same.
        if (p == Pump::Progress && head_ == in_.size() && Clock::now() >= deadline)
            return 2;
    }
}

void NetLine::DiscardInput()
{
    if (fd_ < 0)
        return;
    in_.clear();
    head_ = 0;
    // What already arrived at this end goes as well (answers owed for negotiation
    // inside it are still given), but not what a flooding server sends meanwhile:
    // that much, and within the read limit.
    int queued = 0;
    if (ioctl(fd_, FIONREAD, &queued) != 0)
        queued = 0;
    std::size_t left = queued > 0 ? static_cast<std::size_t>(queued) : 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kLineReadLimitMs);
    while (!failed_ && left > 0 && Clock::now() < deadline) {
        std::uint8_t buffer[kChunk];
        const ssize_t n = recv(fd_, buffer, std::min(sizeof buffer, left), MSG_DONTWAIT);
        if (n > 0) {
            ackAtOnce(fd_);
            left -= std::min(left, static_cast<std::size_t>(n));
            take(buffer, static_cast<std::size_t>(n));
            in_.clear();
            head_ = 0;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            fail();
        break;
    }
    // The end of the connection shows only to a read: a peek finds it without
    // taking what arrives meanwhile.
    if (!failed_ && left == 0) {
        std::uint8_t probe = 0;
        const ssize_t n = recv(fd_, &probe, 1, MSG_DONTWAIT | MSG_PEEK);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            fail();
    }
    // And what the server's device holds: a late reply still on its way there.
    if (telnet_ && !failed_) {
        telnet_->PurgeReceived(out_);
        flush(Clock::now());
    }
}

bool NetLine::Poll()
{
    if (fd_ < 0 || failed_)
        return false;
    // A slice per call: what is left wakes the event loop again on its next turn.
    for (int i = 0; i < kPollChunks && pump(Clock::now()) == Pump::Progress; ++i) {
    }
    return !failed_;
}

bool NetLine::ApplySettings(const DCB &settings)
{
    if (fd_ < 0 || failed_)
        return false;
    if (!telnet_)
        return true;
    telnet_->SetSettings(ComPortSettingsFromDcb(settings), out_);
    if (flush(Clock::now() + kLineWriteBound) != Flush::Done) {
        fail();
        return false;
    }
    return true;
}

std::optional<ComPortControl> NetLine::LineControl() const
{
    if (!telnet_)
        return std::nullopt;
    return telnet_->Control();
}

std::optional<ComPortReport> NetLine::ServerReport() const
{
    if (!telnet_)
        return std::nullopt;
    return telnet_->Report();
}
