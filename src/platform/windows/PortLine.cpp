/*
 * Runs one serial line over win::ComDevice. Open turns a port name into a device path, opens it,
 * sets the time-outs and enters the path in the process-wide set that ProbePort consults; Close
 * takes it out again. Reads and writes need an open line, and set hungUp_ when a failure shows
 * that the device is gone. That mark stays until the line is closed.
 */
#include "platform/PortLine.h"

#include "platform/PortDevice.h"
#include "platform/windows/ComDevice.h"
#include "platform/windows/OpenPorts.h"
#include "platform/windows/Win32Errors.h"

#include <algorithm>
#include <cerrno>

namespace
{

constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;
constexpr std::uint32_t kAccessDenied = 5, kSharingViolation = 32;

// The design's time-out record: a read returns what has arrived, else waits up
// to 100 ms for one byte; writes have no time-out of their own.
constexpr std::uint32_t kDesignedTimeouts[5] = {kMaxDword, kMaxDword,
                                                std::uint32_t(kLineReadLimitMs), 0, 0};

} // namespace

struct DeviceLine::Native {
    win::ComDevice com;
    QString devicePath;
};

DeviceLine::DeviceLine() : native_(std::make_unique<Native>()) {}

DeviceLine::~DeviceLine()
{
    Close();
}

bool DeviceLine::IsOpen() const
{
    return native_->com.IsOpen();
}

// A null event becomes -1, so the caller tests for -1 and not for 0.
std::intptr_t DeviceLine::PrepareWait()
{
    void *event = native_->com.PrepareWait();
    return event ? reinterpret_cast<std::intptr_t>(event) : -1;
}

bool DeviceLine::Open(const QString &name)
{
    // Reopening drops the earlier port first, even when the new name then proves invalid.
    Close();
    const std::optional<QString> path = ResolvePortName(name);
    if (!path) {
        errno = ENOENT;
        return false;
    }
    std::uint32_t error = native_->com.Open(path->toStdString());
    if (error == 0)
        error = native_->com.SetTimeouts(kDesignedTimeouts);
    if (error != 0) {
        // The path is not noted as open yet, so closing the handle is enough. errno is set
        // afterwards, because the close could change it.
        native_->com.Close();
        errno = error == kAccessDenied || error == kSharingViolation ? EBUSY : ErrnoOfWin32(error);
        return false;
    }
    native_->devicePath = *path;
    NoteDeviceOpen(*path, true);
    hungUp_ = false;
    return true;
}

bool DeviceLine::Close()
{
    if (!native_->com.IsOpen())
        return false;
    // Needs devicePath, so this comes before the path is cleared.
    NoteDeviceOpen(native_->devicePath, false);
    native_->com.Close();
    native_->devicePath.clear();
    hungUp_ = false;
    return true;
}

bool DeviceLine::WriteData(const void *buffer, int count)
{
    if (!IsOpen() || count < 0 || (count > 0 && buffer == nullptr))
        return false;
    if (count == 0)
        return true;
    const std::uint32_t error = native_->com.Write(buffer, static_cast<std::uint32_t>(count),
                                                   std::uint32_t(kLineWriteBound.count()));
    // CheckDevice is asked only when the error itself does not tell that the device is gone; an
    // ordinary failure leaves hungUp_ as it was.
    if (error != 0 && (win::IsGoneError(error) || native_->com.CheckDevice() != 0))
        hungUp_ = true;
    return error == 0;
}

ReadResult DeviceLine::ReadByte(std::uint8_t *buffer, int milliseconds)
{
    if (!IsOpen() || buffer == nullptr)
        return ReadResult::Failed;
    // A negative wait means the full kLineReadLimitMs, and a longer one is cut to it, so a caller
    // wanting more must call again.
    const int limit =
        milliseconds < 0 ? kLineReadLimitMs : std::min(milliseconds, kLineReadLimitMs);
    std::uint8_t byte = 0;
    std::uint32_t error = 0;
    switch (native_->com.ReadOne(&byte, static_cast<std::uint32_t>(limit), &error)) {
    case win::ComDevice::Read::Byte:
        *buffer = byte;
        return ReadResult::Received;
    case win::ComDevice::Read::TimedOut:
        return ReadResult::TimedOut;
    case win::ComDevice::Read::Failed:
        // A removed adapter ends the read (ERROR_BAD_COMMAND, or a read aborted
        // by nobody here), and ClearCommError then fails as well.
        if (win::IsGoneError(error) || native_->com.CheckDevice() != 0)
            hungUp_ = true;
        return ReadResult::Failed;
    }
    return ReadResult::Failed;
}

void DeviceLine::DiscardInput()
{
    native_->com.PurgeInput();
}

bool DeviceLine::ApplySettings(const DCB &settings)
{
    return IsOpen() && native_->com.SetState(&settings) == 0;
}
