// The line to a serial device server: the same on every system. What the
// system does (sockets, names, locks) is behind platform/NetSocket.h.

#include "platform/NetLine.h"

#include "platform/Deadline.h"
#include "platform/NetSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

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

NetOpenResult failure(NetOpenFailure kind, int error = 0)
{
    NetOpenResult r;
    r.failure = kind;
    if (kind == NetOpenFailure::System)
        r.error = error;
    return r;
}

NetOpenResult lockFailure(int error, NetLockProblem problem)
{
    NetOpenResult r = failure(NetOpenFailure::System, error);
    r.lock = std::move(problem);
    return r;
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

} // namespace

NetLine::NetLine() = default;

std::intptr_t NetLine::PrepareWait()
{
    return netsock::WaitHandle(fd_, event_);
}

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
    int lockError = 0;
    nameLock_ =
        netsock::TakeLock(lockName("name-", address.host, address.port), lockProblem, lockError);
    if (nameLock_ == netsock::kNone)
        return lockError == EBUSY ? failure(NetOpenFailure::Busy)
                                  : lockFailure(lockError, std::move(lockProblem));

    NetOpenResult result;
    std::intptr_t fd = netsock::Connect(address, deadline, result);
    if (fd == netsock::kNone) {
        netsock::DropLock(nameLock_);
        return result;
    }
    netsock::Tune(fd);
    std::string peerHost;
    unsigned peerPort = 0;
    if (netsock::PeerEndpoint(fd, peerHost, peerPort)) {
        peerLock_ =
            netsock::TakeLock(lockName("peer-", peerHost, peerPort), lockProblem, lockError);
        if (peerLock_ == netsock::kNone) {
            std::intptr_t noEvent = 0;
            netsock::Close(fd, noEvent);
            netsock::DropLock(nameLock_);
            return lockError == EBUSY ? failure(NetOpenFailure::Busy)
                                      : lockFailure(lockError, std::move(lockProblem));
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
    netsock::Close(fd_, event_);
    netsock::DropLock(peerLock_);
    netsock::DropLock(nameLock_);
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
        std::size_t n = 0;
        const netsock::Io io = netsock::Send(fd_, out_.data() + sent, out_.size() - sent, n);
        if (io == netsock::Io::Done) {
            sent += n;
            continue;
        }
        if (io != netsock::Io::WouldBlock) {
            outcome = Flush::Failed;
            break;
        }
        const int wait = MsUntil(deadline);
        if (wait == 0) {
            outcome = Flush::Stalled;
            break;
        }
        if (netsock::Wait(fd_, true, wait) < 0) {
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
        const int r = netsock::Wait(fd_, false, MsUntil(deadline));
        if (r < 0) {
            fail();
            return Pump::Failed;
        }
        if (r == 0)
            return Pump::Timeout;
        std::uint8_t buffer[kChunk];
        std::size_t n = 0;
        const netsock::Io io = netsock::Receive(fd_, buffer, sizeof buffer, n);
        if (io == netsock::Io::Done) {
            netsock::AckAtOnce(fd_);
            take(buffer, n);
            return failed_ ? Pump::Failed : Pump::Progress;
        }
        if (io == netsock::Io::WouldBlock) {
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

ReadResult NetLine::ReadByte(std::uint8_t *buffer, int milliseconds)
{
    if (fd_ < 0 || buffer == nullptr)
        return ReadResult::Failed;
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
            return ReadResult::Received;
        }
        if (failed_)
            return ReadResult::Failed;
        const Pump p = pump(deadline);
        if (p == Pump::Timeout)
            return ReadResult::TimedOut;
        // Commands without data, or data that is still coming, end the wait at its
        // deadline all the same.
        if (p == Pump::Progress && head_ == in_.size() && Clock::now() >= deadline)
            return ReadResult::TimedOut;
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
    std::size_t left = netsock::Queued(fd_);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kLineReadLimitMs);
    while (!failed_ && left > 0 && Clock::now() < deadline) {
        std::uint8_t buffer[kChunk];
        std::size_t n = 0;
        const netsock::Io io = netsock::Receive(fd_, buffer, std::min(sizeof buffer, left), n);
        if (io == netsock::Io::Done) {
            netsock::AckAtOnce(fd_);
            left -= std::min(left, n);
            take(buffer, n);
            in_.clear();
            head_ = 0;
            continue;
        }
        if (io != netsock::Io::WouldBlock)
            fail();
        break;
    }
    // The end of the connection shows only to a read: a peek finds it without
    // taking what arrives meanwhile.
    if (!failed_ && left == 0) {
        std::uint8_t probe = 0;
        std::size_t n = 0;
        const netsock::Io io = netsock::Receive(fd_, &probe, 1, n, true);
        if (io == netsock::Io::Closed || io == netsock::Io::Failed)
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
