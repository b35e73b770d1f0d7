// Network lines through Winsock, on the same seam as the Linux half. The lock
// of a network port is a named kernel object of this user's session
// ("Local\Morvalin-..."), which Windows drops with a process that dies.

#include "platform/NetSocket.h"

#include "platform/Deadline.h"
#include "platform/windows/Win32Errors.h"

#include <winsock2.h>

#include <mstcpip.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kSendBuffer = 64 * 1024;
constexpr ULONG kKeepIdleMs = 10000, kKeepIntervalMs = 2000;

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
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
        return NetResolverFailure::NoSuchName;
    case WSATRY_AGAIN:
        return NetResolverFailure::TryAgain;
    case WSANO_RECOVERY:
        return NetResolverFailure::Failed;
    default:
        return NetResolverFailure::Other;
    }
}

int errnoOfWsa(int error)
{
    switch (error) {
    case WSAECONNREFUSED:
        return ECONNREFUSED;
    case WSAETIMEDOUT:
        return ETIMEDOUT;
    case WSAECONNRESET:
        return ECONNRESET;
    case WSAECONNABORTED:
        return ECONNABORTED;
    case WSAENETUNREACH:
        return ENETUNREACH;
    case WSAEHOSTUNREACH:
        return EHOSTUNREACH;
    case WSAEADDRNOTAVAIL:
        return EADDRNOTAVAIL;
    case WSAEACCES:
        return EACCES;
    case WSAEMFILE:
        return EMFILE;
    case WSAENOBUFS:
        return ENOBUFS;
    default:
        return EIO;
    }
}

// Winsock is started once for the process and left started.
bool started()
{
    static const bool ok = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ok;
}

SOCKET sock(std::intptr_t s)
{
    return static_cast<SOCKET>(s);
}

struct AddrInfoList {
    addrinfo *list = nullptr;
    ~AddrInfoList()
    {
        if (list)
            freeaddrinfo(list);
    }
};

// getaddrinfo has no time limit of its own: a name is resolved on a thread of
// its own that may outlive the wait, and owns its result until it is taken.
struct Resolution {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    AddrInfoList result;
};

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
        return WSATRY_AGAIN;
    }
    std::swap(out.list, job->result.list);
    return job->status;
}

// 1 ready, 0 not in time, -1 failed; an error on the socket counts as ready, so
// that the next call says what it was.
int waitFor(SOCKET s, short events, int ms)
{
    WSAPOLLFD p{};
    p.fd = s;
    p.events = events;
    const int r = WSAPoll(&p, 1, ms);
    return r == SOCKET_ERROR ? -1 : r > 0 ? 1 : 0;
}

} // namespace

namespace netsock
{

std::intptr_t TakeLock(const std::string &name, NetLockProblem &why, int &error)
{
    // Kernel object names may not hold a backslash; the rest of the lock name
    // (letters, digits, '.', '-', '_', '~') may stay.
    std::wstring object = L"Local\\Morvalin-";
    for (const char c : name)
        object += c == '\\' ? L'_' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    HANDLE mutex = CreateMutexW(nullptr, TRUE, object.c_str());
    if (!mutex) {
        why.fault = NetLockFault::System;
        error = ErrnoOfWin32(GetLastError());
        return kNone;
    }
    // Another handle holds it: this or another process of this user has the
    // port. The object lives as long as one of them does.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        error = EBUSY;
        return kNone;
    }
    error = 0;
    return reinterpret_cast<std::intptr_t>(mutex);
}

void DropLock(std::intptr_t &lock)
{
    if (lock != kNone && lock != 0)
        CloseHandle(reinterpret_cast<HANDLE>(lock));
    lock = kNone;
}

std::intptr_t Connect(const NetAddress &address, Clock::time_point deadline, NetOpenResult &result)
{
    if (!started()) {
        result = failure(NetOpenFailure::System, EIO);
        return kNone;
    }
    AddrInfoList addresses;
    bool timedOut = false;
    const int status = resolve(address, deadline, addresses, timedOut);
    if (status != 0) {
        if (timedOut) {
            result = failure(NetOpenFailure::Timeout);
        } else {
            result = failure(NetOpenFailure::UnknownHost);
            result.resolver = resolverFailureOf(status);
        }
        return kNone;
    }
    bool refused = false;
    int lastError = EHOSTUNREACH;
    for (const addrinfo *ai = addresses.list; ai; ai = ai->ai_next) {
        SOCKET s = WSASocketW(ai->ai_family, ai->ai_socktype, ai->ai_protocol, nullptr, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
        if (s == INVALID_SOCKET) {
            lastError = errnoOfWsa(WSAGetLastError());
            continue;
        }
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        int error = 0;
        if (connect(s, ai->ai_addr, static_cast<int>(ai->ai_addrlen)) != 0) {
            error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK) {
                WSAPOLLFD p{};
                p.fd = s;
                p.events = POLLWRNORM;
                const int r = WSAPoll(&p, 1, MsUntil(deadline));
                if (r == SOCKET_ERROR) {
                    error = WSAGetLastError();
                } else if (r == 0) {
                    error = WSAETIMEDOUT;
                } else {
                    int soError = 0;
                    int len = sizeof soError;
                    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&soError),
                                   &len) != 0)
                        soError = WSAGetLastError();
                    // WSAPoll reports a refused connection as POLLERR/POLLHUP.
                    if (soError == 0 && (p.revents & (POLLERR | POLLHUP)))
                        soError = WSAECONNREFUSED;
                    error = soError;
                }
            }
        }
        if (error == 0)
            return static_cast<std::intptr_t>(s);
        closesocket(s);
        if (error == WSAETIMEDOUT) {
            result = failure(refused ? NetOpenFailure::Refused : NetOpenFailure::Timeout);
            return kNone;
        }
        if (error == WSAECONNREFUSED)
            refused = true;
        else
            lastError = errnoOfWsa(error);
    }
    result =
        refused ? failure(NetOpenFailure::Refused) : failure(NetOpenFailure::System, lastError);
    return kNone;
}

void Tune(std::intptr_t socket)
{
    const SOCKET s = sock(socket);
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on);
    // Keep-alive at the Linux half's pace, so that a pulled cable at the device
    // server shows on an idle line within seconds.
    tcp_keepalive keep{1, kKeepIdleMs, kKeepIntervalMs};
    DWORD returned = 0;
    WSAIoctl(s, SIO_KEEPALIVE_VALS, &keep, sizeof keep, nullptr, 0, &returned, nullptr, nullptr);
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char *>(&kSendBuffer),
               sizeof kSendBuffer);
}

void AckAtOnce(std::intptr_t)
{
    // Windows has no per-read quick acknowledgement; TCP_NODELAY at the server is
    // what keeps replies whole.
}

bool PeerEndpoint(std::intptr_t socket, std::string &host, unsigned &port)
{
    sockaddr_storage ss{};
    int len = sizeof ss;
    if (getpeername(sock(socket), reinterpret_cast<sockaddr *>(&ss), &len) != 0)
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

Io Send(std::intptr_t socket, const std::uint8_t *bytes, std::size_t count, std::size_t &done)
{
    done = 0;
    const int n = send(sock(socket), reinterpret_cast<const char *>(bytes),
                       static_cast<int>(std::min<std::size_t>(count, 1 << 30)), 0);
    if (n >= 0) {
        done = static_cast<std::size_t>(n);
        return n > 0 || count == 0 ? Io::Done : Io::WouldBlock;
    }
    return WSAGetLastError() == WSAEWOULDBLOCK ? Io::WouldBlock : Io::Failed;
}

Io Receive(std::intptr_t socket, std::uint8_t *bytes, std::size_t count, std::size_t &done,
           bool peek)
{
    done = 0;
    const int n =
        recv(sock(socket), reinterpret_cast<char *>(bytes),
             static_cast<int>(std::min<std::size_t>(count, 1 << 30)), peek ? MSG_PEEK : 0);
    if (n > 0) {
        done = static_cast<std::size_t>(n);
        return Io::Done;
    }
    if (n == 0)
        return Io::Closed;
    return WSAGetLastError() == WSAEWOULDBLOCK ? Io::WouldBlock : Io::Failed;
}

int Wait(std::intptr_t socket, bool forWriting, int ms)
{
    return waitFor(sock(socket), forWriting ? POLLWRNORM : POLLRDNORM, ms);
}

std::size_t Queued(std::intptr_t socket)
{
    u_long queued = 0;
    if (ioctlsocket(sock(socket), FIONREAD, &queued) != 0)
        return 0;
    return queued;
}

std::intptr_t WaitHandle(std::intptr_t socket, std::intptr_t &event)
{
    if (socket == kNone)
        return kNone;
    if (event == 0) {
        WSAEVENT made = WSACreateEvent();
        if (made == WSA_INVALID_EVENT)
            return kNone;
        // Input and the end of the connection set it; the socket stays
        // non-blocking, as it is already.
        if (WSAEventSelect(sock(socket), made, FD_READ | FD_CLOSE) != 0) {
            WSACloseEvent(made);
            return kNone;
        }
        event = reinterpret_cast<std::intptr_t>(made);
    }
    const WSAEVENT e = reinterpret_cast<WSAEVENT>(event);
    // What was recorded since the last wait is taken (that resets the event);
    // input still there, or an end seen, keeps it set for this wait.
    WSANETWORKEVENTS seen{};
    WSAEnumNetworkEvents(sock(socket), e, &seen);
    if ((seen.lNetworkEvents & FD_CLOSE) || Queued(socket) > 0)
        WSASetEvent(e);
    return event;
}

void Close(std::intptr_t &socket, std::intptr_t &event)
{
    if (socket != kNone)
        closesocket(sock(socket));
    if (event != 0)
        WSACloseEvent(reinterpret_cast<WSAEVENT>(event));
    socket = kNone;
    event = 0;
}

} // namespace netsock
