#include "controller/Serialport.h"

#include "platform/ModeText.h"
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

bool TSerialPort::openDevice(const QString &name)
{
    // No caller opens over an open port; should one, the old port is let go first
    // so that a descriptor can never be lost.
    if (PortHandle >= 0)
        ClosePort();
    heldName_ = name;
    const int fd = OpenPortDevice(name);
    if (fd < 0) {
        lastOpenError_ = errno;
        notify(LinkEvent::OpenFailed);
        return false;
    }
    PortHandle = fd;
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
    ApplyDcbToPort(PortHandle, *DcbPtr);
}

bool TSerialPort::OpenPort(const QString &name, const QString &definition)
{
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
    if (PortHandle >= 0)
        DiscardPortInput(PortHandle);
}

bool TSerialPort::ShowConfigDialog(const QString &name, QWidget *owner)
{
    const PortDeviceInfo info = ProbePort(name);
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
    if (PortHandle >= 0)
        applyDcb();
    return true;
}

DWORD TSerialPort::GetBaudRate() const
{
    return DcbPtr->BaudRate;
}
