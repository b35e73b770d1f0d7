/*
 * Drives one serial port through the descriptor held in Native, where -1 means closed. Open drops
 * an earlier port first, ApplySettings turns a DCB into terminal attributes plus modem line
 * states, and WriteData and ReadByte move bytes under a deadline fixed at the start of each call.
 * Both set hungUp_ when the device appears to be gone, and Open and Close clear it again.
 */
#include "platform/PortLine.h"

#include "platform/Deadline.h"
#include "platform/PortDevice.h"
#include "platform/linux/CustomRate.h"
#include "platform/linux/TermiosMap.h"

#include <algorithm>
#include <cerrno>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// USB adapters otherwise hold each reply back for up to 16 ms.
void requestLowLatency(int fd)
{
    serial_struct serial{};
    // Best effort: a device that does not answer this request, such as a pseudo-terminal, keeps
    // its behaviour, and no failure here reaches the caller.
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return;
    if (serial.flags & ASYNC_LOW_LATENCY)
        return;
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
}

void setModemLine(int fd, int line, bool on)
{
    // The set and clear requests touch just the bits in the mask, so changing DTR leaves RTS as it
    // was and the other way round.
    ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

// The result speaks for the attributes and the rate alone. The modem lines and the latency request
// are still attempted when one of those fails, and their outcome is not reported.
bool applyDcbToPort(int fd, const DCB &dcb)
{
    termios current{};
    if (tcgetattr(fd, &current) != 0)
        return false;
    const LineSettings settings = MapDcbToTermios(dcb, current);
    // TCSANOW does not wait for queued output, so flow control that holds the line cannot block
    // this call. The custom rate has to follow, because `tio` does not carry it.
    bool ok = tcsetattr(fd, TCSANOW, &settings.tio) == 0;
    if (ok && settings.customRate != 0)
        ok = SetCustomRate(fd, settings.customRate) == 0;
    setModemLine(fd, TIOCM_DTR, settings.dtrOn);
    setModemLine(fd, TIOCM_RTS, settings.rtsOn);
    requestLowLatency(fd);
    return ok;
}

void discardPortInput(int fd)
{
    // Drops bytes received but not yet read; output still queued is left alone.
    tcflush(fd, TCIFLUSH);
}

} // namespace

struct DeviceLine::Native {
    int fd = -1;
};

DeviceLine::DeviceLine() : native_(std::make_unique<Native>()) {}

bool DeviceLine::IsOpen() const
{
    return native_->fd >= 0;
}

std::intptr_t DeviceLine::PrepareWait()
{
    return native_->fd;
}

DeviceLine::~DeviceLine()
{
    Close();
}

// The earlier port is closed before the new one is tried, so a failed Open leaves the line closed
// rather than on the old port.
bool DeviceLine::Open(const QString &name)
{
    Close();
    const int fd = OpenPortDevice(name);
    if (fd < 0)
        return false;
    native_->fd = fd;
    hungUp_ = false;
    return true;
}

// False means there was nothing to close, which lets Open and the destructor call this in either
// state.
bool DeviceLine::Close()
{
    if (native_->fd < 0)
        return false;
    // Keeping the number would let a later close hit a descriptor reused by
    // someone else.
    ClosePortDevice(native_->fd);
    native_->fd = -1;
    hungUp_ = false;
    return true;
}

// True means the kernel accepted all `count` bytes, not that they have left the wire. After false,
// a part of them may already have been taken. A count of 0 succeeds without a write, even with a
// null buffer.
bool DeviceLine::WriteData(const void *buffer, int count)
{
    if (native_->fd < 0 || count < 0 || (count > 0 && buffer == nullptr))
        return false;
    using Clock = std::chrono::steady_clock;
    const auto *next = static_cast<const unsigned char *>(buffer);
    std::size_t left = static_cast<std::size_t>(count);
    // One deadline covers the whole buffer; partial writes do not extend it.
    const Clock::time_point deadline = Clock::now() + kLineWriteBound;
    while (left > 0) {
        const ssize_t n = ::write(native_->fd, next, left);
        if (n > 0) {
            next += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // These errors mean the device itself is gone; other errors fail the call without
            // marking a hang-up.
            if (errno == EIO || errno == ENXIO || errno == ENODEV)
                hungUp_ = true;
            return false;
        }
        // The output buffer is full (flow control holds the line): wait for room.
        const int wait = MsUntil(deadline);
        if (wait == 0)
            return false;
        pollfd p{native_->fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, wait);
        // A timeout or an interrupted poll falls through to one more write; if that finds no room
        // either, the expired deadline ends the loop.
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            hungUp_ = true;
            return false;
        }
    }
    return true;
}

ReadResult DeviceLine::ReadByte(std::uint8_t *buffer, int milliseconds)
{
    if (native_->fd < 0 || buffer == nullptr)
        return ReadResult::Failed;
    using Clock = std::chrono::steady_clock;
    // A negative time asks for the longest wait allowed, and longer requests are cut to it. Zero
    // gives a single poll that returns at once.
    const int limit =
        milliseconds < 0 ? kLineReadLimitMs : std::min(milliseconds, kLineReadLimitMs);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit);
    for (;;) {
        pollfd p{native_->fd, POLLIN, 0};
        const int r = ::poll(&p, 1, MsUntil(deadline));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::Failed;
        }
        if (r == 0)
            return ReadResult::TimedOut;
        // Data is looked at before the hang-up flags, so bytes that arrived before an unplug are
        // still delivered.
        if (p.revents & POLLIN) {
            std::uint8_t byte = 0;
            const ssize_t n = ::read(native_->fd, &byte, 1);
            if (n == 1) {
                *buffer = byte;
                return ReadResult::Received;
            }
            if (n == 0) {
                hungUp_ = true; // end of input: the device hung up
                return ReadResult::Failed;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                hungUp_ = true;
                return ReadResult::Failed;
            }
            // Another reader took the byte; wait on within the same deadline.
            if (MsUntil(deadline) == 0)
                return ReadResult::TimedOut;
            continue;
        }
        // Hang-up or error without data to read: an unplugged adapter, a closed
        // pseudo-terminal master.
        hungUp_ = true;
        return ReadResult::Failed;
    }
}

void DeviceLine::DiscardInput()
{
    if (native_->fd >= 0)
        discardPortInput(native_->fd);
}

bool DeviceLine::ApplySettings(const DCB &settings)
{
    return native_->fd >= 0 && applyDcbToPort(native_->fd, settings);
}
