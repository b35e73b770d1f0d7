#pragma once
// The local serial device as a line. What the system holds for it (a
// descriptor on Linux, a handle on Windows) stays in the platform half.

#include "platform/Dcb.h"
#include "platform/LineTransport.h"

#include <QString>

#include <memory>

// A device opened by OpenPortDevice. It fails (Failed) when the device hangs up:
// POLLHUP or POLLERR, a read of 0 after POLLIN, EIO, ENXIO or ENODEV, as an
// unplugged USB adapter and a pseudo-terminal whose master closed both do. Reads
// and writes are still tried after that, and fail as the device does.
class DeviceLine : public LineTransport
{
  public:
    DeviceLine();
    ~DeviceLine() override;
    DeviceLine(const DeviceLine &) = delete;
    DeviceLine &operator=(const DeviceLine &) = delete;

    // Opens `name` (see OpenPortDevice) exclusively; false with errno set leaves
    // nothing open. Opening an open line closes it first.
    bool Open(const QString &name);

    bool IsOpen() const override;
    // Linux releases the descriptor even when close reports an error (EIO from an
    // unplugged adapter), so the line is closed either way.
    bool Close() override;
    bool Failed() const override { return hungUp_; }
    bool WriteData(const void *buffer, int count) override;
    ReadResult ReadByte(std::uint8_t *buffer, int milliseconds) override;
    void DiscardInput() override;
    // Sets the device to the DCB's line settings (attributes, a non-standard
    // rate, DTR/RTS) and asks for low latency where the driver offers it. False
    // when the device refused the attributes; the other steps are best effort (a
    // pseudo-terminal has no modem lines and no low-latency mode).
    bool ApplySettings(const DCB &settings) override;

  private:
    std::intptr_t PrepareWait() override;
    struct Native;
    std::unique_ptr<Native> native_;
    bool hungUp_ = false;
};
