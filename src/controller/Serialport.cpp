#include "controller/Serialport.h"

#include "platform/ModeText.h"
#include "platform/NetLine.h"
#include "platform/NetPort.h"
#include "platform/PortDevice.h"
#include "platform/PortLine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

// However long flow control holds the line, a write gives up after this and the
// window goes on.
constexpr std::chrono::milliseconds kWriteBound{1000};

// After a reconnection that ran into the bound the next attempt waits at least
// this long, doubling up to the cap: a window timer or the test cycle sending
// commands to a server that does not answer must not turn into a loop of
// connection attempts, each of which holds the window for the connection bound.
constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kLongestRetry{8000};

// Whole milliseconds still to wait for `deadline`, rounded up so that a poll
// never ends just before it.
int msUntil(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

LineSettingsRunner &lineSettingsRunner()
{
    static LineSettingsRunner runner;
    return runner;
}

} // namespace

LineSettingsRunner SetLineSettingsRunner(LineSettingsRunner runner)
{
    LineSettingsRunner old = std::move(lineSettingsRunner());
    lineSettingsRunner() = std::move(runner);
    return old;
}

TSerialPort::TSerialPort()
{
    Config.dwSize = kCommConfigWin32Size;
    Config.dcb.DCBlength = sizeof(DCB);
    Config.dcb.BaudRate = 0;
    Timeouts.ReadIntervalTimeout = MAXDWORD;
    Timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    Timeouts.ReadTotalTimeoutConstant = 100;
    Timeouts.WriteTotalTimeoutMultiplier = 0;
    Timeouts.WriteTotalTimeoutConstant = 0;
    PortHandle = -1;
    DcbPtr = &Config.dcb;
    TimeoutsPtr = &Timeouts;
}

TSerialPort::~TSerialPort()
{
    ClosePortDevice(PortHandle);
}

bool TSerialPort::IsOpen() const
{
    return PortHandle >= 0 || NetHeld;
}

bool TSerialPort::openNetwork(const QString &name, const DCB &settings, bool &handled)
{
    const std::optional<NetPortName> net = NetPortOf(name);
    handled = net.has_value();
    if (!net)
        return false;
    heldName_ = name;
    if (!net->address) {
        Failure = PortFailure::OfAddress(net->error);
        lastOpenError_ = EINVAL;
        notify(LinkEvent::OpenFailed);
        return false;
    }
    if (!Net)
        Net = std::make_unique<NetLine>();
    const NetOpenResult opened = Net->Open(*net->address, settings);
    if (!opened) {
        Failure = PortFailure::OfNetOpen(*net->address, opened);
        lastOpenError_ = opened.error != 0 ? opened.error : EIO;
        notify(LinkEvent::OpenFailed);
        return false;
    }
    NetHeld = true;
    NetBackOff = std::chrono::milliseconds{0};
    Failure = {};
    hungUp_ = false;
    notify(LinkEvent::Opened);
    return true;
}

void TSerialPort::netLost()
{
    Net->Close();
    Failure = PortFailure::OfNetLost(Net->Address());
    // The first attempt to reconnect is the next command itself.
    NetRetryAt = Clock::now();
    NetBackOff = std::chrono::milliseconds{0};
    notify(LinkEvent::ConnectionLost);
}

int TSerialPort::ConnectionHandle() const
{
    return NetHeld && Net->IsOpen() && !Net->Failed() ? Net->Handle() : -1;
}

void TSerialPort::CheckConnection()
{
    if (NetHeld && Net->IsOpen() && !Net->Poll())
        netLost();
}

bool TSerialPort::netReady()
{
    if (Net->IsOpen() && !Net->Failed())
        return true;
    if (Net->IsOpen())
        netLost();
    if (Clock::now() < NetRetryAt)
        return false;
    const NetAddress address = Net->Address();
    const NetOpenResult opened = Net->Open(address, *DcbPtr);
    if (opened) {
        NetBackOff = std::chrono::milliseconds{0};
        Failure = {};
        notify(LinkEvent::Reconnected);
        return true;
    }
    const PortFailure why = PortFailure::OfNetOpen(address, opened);
    const bool news = why != Failure;
    Failure = why;
    if (news)
        notify(LinkEvent::ConnectionLost);
    // A refusal costs nothing, so the next command tries again and finds a
    // restarted server at once; an attempt that ran into the bound is spaced out.
    if (opened.failure == NetOpenFailure::Timeout ||
        opened.failure == NetOpenFailure::UnknownHost) {
        NetBackOff =
            std::min(NetBackOff.count() == 0 ? kFirstRetry : NetBackOff * 2, kLongestRetry);
        NetRetryAt = Clock::now() + NetBackOff;
    }
    return false;
}

bool TSerialPort::openDevice(const QString &name)
{
    // No caller opens over an open port; should one, the old port is let go first
    // so that a descriptor can never be lost.
    if (IsOpen())
        ClosePort();
    heldName_ = name;
    const int fd = OpenPortDevice(name);
    if (fd < 0) {
        lastOpenError_ = errno;
        Failure = PortFailure::OfSystem(lastOpenError_);
        notify(LinkEvent::OpenFailed);
        return false;
    }
    PortHandle = fd;
    Failure = {};
    hungUp_ = false;
    return true;
}

void TSerialPort::notify(LinkEvent event)
{
    if (observer_)
        observer_(event);
}

void TSerialPort::lineHungUp()
{
    if (hungUp_ || PortHandle < 0)
        return;
    hungUp_ = true;
    notify(LinkEvent::HungUp);
}

void TSerialPort::applyDcb()
{
    if (NetHeld) {
        // A dropped connection gets the held settings when it is reopened.
        if (Net->IsOpen() && !Net->Failed())
            Net->ApplySettings(*DcbPtr);
        return;
    }
    ApplyDcbToPort(PortHandle, *DcbPtr);
}

bool TSerialPort::OpenPort(const QString &name, const QString &definition)
{
    if (IsOpen())
        ClosePort();
    // A network line is handed its settings as it opens (RFC 2217 sends them
    // then), so they are complete before it is asked to.
    DCB settings = *DcbPtr;
    BuildCommDCB(definition, settings);
    bool network = false;
    if (openNetwork(name, settings, network)) {
        *DcbPtr = settings;
        return true;
    }
    if (network)
        return false;
    if (!openDevice(name))
        return false;
    BuildCommDCB(definition, *DcbPtr);
    applyDcb();
    notify(LinkEvent::Opened);
    return true;
}

bool TSerialPort::OpenPortStored(const QString &name)
{
    if (DcbPtr->BaudRate == 0) {
        heldName_ = name;
        lastOpenError_ = 0;
        notify(LinkEvent::OpenFailed);
        return false;
    }
    if (IsOpen())
        ClosePort();
    bool network = false;
    if (openNetwork(name, *DcbPtr, network))
        return true;
    if (network)
        return false;
    if (!openDevice(name))
        return false;
    applyDcb();
    notify(LinkEvent::Opened);
    return true;
}

bool TSerialPort::ReopenHeld()
{
    if (heldName_.isEmpty())
        return false;
    if (PortHandle >= 0) {
        ClosePortDevice(PortHandle);
        PortHandle = -1;
    }
    hungUp_ = false;
    return OpenPortStored(heldName_);
}

bool TSerialPort::ClosePort()
{
    if (NetHeld) {
        Net->Close();
        NetHeld = false;
        Failure = {};
        notify(LinkEvent::Closed);
        return true;
    }
    if (PortHandle < 0)
        return false;
    // Linux releases the descriptor even when close reports an error (EIO from an
    // unplugged adapter), so the port is closed either way; keeping the number
    // would let a later close hit a descriptor reused by someone else.
    ClosePortDevice(PortHandle);
    PortHandle = -1;
    hungUp_ = false;
    notify(LinkEvent::Closed);
    return true;
}

bool TSerialPort::WriteData(const void *buffer, int count)
{
    if (NetHeld) {
        if (count < 0 || (count > 0 && buffer == nullptr) || !netReady())
            return false;
        const bool written = Net->WriteData(buffer, count);
        if (!written && Net->Failed())
            netLost();
        return written;
    }
    if (PortHandle < 0 || count < 0 || (count > 0 && buffer == nullptr))
        return false;
    const auto *next = static_cast<const unsigned char *>(buffer);
    std::size_t left = static_cast<std::size_t>(count);
    const Clock::time_point deadline = Clock::now() + kWriteBound;
    while (left > 0) {
        const ssize_t n = ::write(PortHandle, next, left);
        if (n > 0) {
            next += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (errno == EIO || errno == ENXIO || errno == ENODEV)
                lineHungUp();
            return false;
        }
        // The output buffer is full (flow control holds the line): wait for room.
        const int wait = msUntil(deadline);
        if (wait == 0)
            return false;
        pollfd p{PortHandle, POLLOUT, 0};
        const int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            lineHungUp();
            return false;
        }
    }
    return true;
}

int TSerialPort::ReadByte(std::uint8_t *buffer, int milliseconds)
{
    if (NetHeld) {
        if (!Net->IsOpen() || buffer == nullptr)
            return 1;
        const int result = Net->ReadByte(buffer, milliseconds);
        // Let go of a dead connection at once: the server's single slot and our
        // lock are free again, and the next command connects anew.
        if (result == 1 && Net->Failed())
            netLost();
        return result;
    }
    if (PortHandle < 0 || buffer == nullptr)
        return 1;
    // The port's own read time-out ends every read after 100 ms; a negative wait is
    // the platform's "infinite", so that one applies then as well.
    const int limit =
        milliseconds < 0 ? static_cast<int>(TimeoutsPtr->ReadTotalTimeoutConstant)
                         : std::min<long long>(milliseconds, TimeoutsPtr->ReadTotalTimeoutConstant);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit);
    for (;;) {
        pollfd p{PortHandle, POLLIN, 0};
        const int r = ::poll(&p, 1, msUntil(deadline));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (r == 0)
            return 2;
        if (p.revents & POLLIN) {
            std::uint8_t byte = 0;
            const ssize_t n = ::read(PortHandle, &byte, 1);
            if (n == 1) {
                *buffer = byte;
                return 0;
            }
            if (n == 0) {
                lineHungUp(); // end of input: the device hung up
                return 1;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                lineHungUp();
                return 1;
            }
            // Another reader took the byte; wait on within the same deadline.
            if (msUntil(deadline) == 0)
                return 2;
            continue;
        }
        // Hang-up or error without data to read: an unplugged adapter, a closed
        // pseudo-terminal master.
        lineHungUp();
        return 1;
    }
}

void TSerialPort::DiscardInput()
{
    if (NetHeld) {
        if (!netReady())
            return;
        Net->DiscardInput();
        // Discarding reads what the connection holds, and so finds a connection
        // that dropped while the window was idle (a device server restarted): the
        // command about to start then goes out on a new one.
        if (Net->Failed() && netReady())
            Net->DiscardInput();
        return;
    }
    if (PortHandle >= 0)
        DiscardPortInput(PortHandle);
}

bool TSerialPort::ShowConfigDialog(const QString &name, QWidget *owner)
{
    // A network port is not connected to for the dialog: a server that takes a
    // single connection would refuse it while we hold the port, or drop ours.
    const std::optional<NetPortName> net = NetPortOf(name);
    const PortDeviceInfo info = net ? ProbeNetPort(name, *net, false) : ProbePort(name);
    // A missing device is shown too: the dialog is where it gets one.
    if (info.state == PortState::NoSuchName)
        return false;
    DCB edited = *DcbPtr;
    // With no line configuration held (an empty store gives an all-zero record)
    // the dialog starts from the program's default settings, so that what it
    // confirms is a whole configuration: binary mode, DTR and RTS on.
    if (edited.BaudRate == 0) {
        edited.DCBlength = sizeof(DCB);
        BuildCommDCB(kDefaultModeDefinition, edited);
    }
    const LineSettingsRunner &run = lineSettingsRunner();
    if (!run || !run(edited, info, owner))
        return false;
    *DcbPtr = edited;
    if (IsOpen())
        applyDcb();
    return true;
}

DWORD TSerialPort::GetBaudRate() const
{
    return DcbPtr->BaudRate;
}
