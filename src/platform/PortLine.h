#pragma once
// The local serial device as a line: its poll, read and write, for the units
// that must not include the terminal headers themselves.

#include "platform/Dcb.h"
#include "platform/LineTransport.h"

#include <QString>

// Sets the device to the DCB's line settings (attributes, a non-standard rate,
// DTR/RTS) and asks for low latency where the driver offers it. False when the
// device refused the attributes; the other steps are best effort (a
// pseudo-terminal has no modem lines and no low-latency mode).
bool ApplyDcbToPort(int fd, const DCB &dcb);

// Drops bytes that were received but not yet read.
void DiscardPortInput(int fd);

// A device opened by OpenPortDevice. It fails (Failed) when the device hangs up:
// POLLHUP or POLLERR, a read of 0 after POLLIN, EIO, ENXIO or ENODEV, as an
// unplugged USB adapter and a pseudo-terminal whose master closed both do. Reads
// and writes are still tried after that, and fail as the device does.
class DeviceLine : public LineTransport
{
  public:
    DeviceLine() = default;
    ~DeviceLine() override;
    DeviceLine(const DeviceLine &) = delete;
    DeviceLine &operator=(const DeviceLine &) = delete;

    // Opens `name` (see OpenPortDevice) exclusively; false with errno set leaves
    // nothing open. Opening an open line closes it first.
    bool Open(const QString &name);

    bool IsOpen() const override { return fd_ >= 0; }
    // Linux releases the descriptor even when close reports an error (EIO from an
    // unplugged adapter), so the line is closed either way.
    bool Close() override;
    bool Failed() const override { return hungUp_; }
    bool WriteData(const void *buffer, int count) override;
    int ReadByte(std::uint8_t *buffer, int milliseconds) override;
    void DiscardInput() override;
    bool ApplySettings(const DCB &settings) override;

  private:
    std::intptr_t PrepareWait() override { return fd_; }
    int fd_ = -1;
    bool hungUp_ = false;
};
