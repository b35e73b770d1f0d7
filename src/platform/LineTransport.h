#pragma once
// What carries a serial port's bytes: the local device (DeviceLine) or a serial
// device server on the network (NetLine). The port object opens the one its name
// calls for and then speaks to it only through this, so both give the same
// results and the protocol above cannot tell them apart. Opening is each one's
// own (a device name, a network address).

#include "platform/Dcb.h"
#include "platform/ReadResult.h"

#include <chrono>
#include <cstdint>

// However long flow control holds the line, a write gives up after this.
inline constexpr std::chrono::milliseconds kLineWriteBound{1000};
// The longest a read of one byte waits, whatever its caller asks for.
inline constexpr int kLineReadLimitMs = 100;

class LineTransport
{
  public:
    virtual ~LineTransport() = default;

    // Open, also after the line failed (until Close).
    virtual bool IsOpen() const = 0;
    // True when an open line was closed (also a failed one); false when none was.
    virtual bool Close() = 0;
    // The line failed: the device hung up (unplugged, a closed pseudo-terminal
    // master), the connection ended or broke. It stays failed until Close.
    virtual bool Failed() const = 0;

    // Hands `count` bytes to the line in order, in one write when the line takes
    // them at once. True when all were taken; false when the line is not open,
    // failed, or flow control held it for the whole kLineWriteBound.
    virtual bool WriteData(const void *buffer, int count) = 0;

    // Received: a byte was received into *buffer. TimedOut: nothing arrived within
    // the smaller of `milliseconds` and kLineReadLimitMs (a negative value counts
    // as that limit). Failed: at once when the line is not open, or it failed (a
    // network line first gives every byte received before that). Only on
    // Received is *buffer written.
    virtual ReadResult ReadByte(std::uint8_t *buffer, int milliseconds) = 0;

    // Drops every byte received and not yet read.
    virtual void DiscardInput() = 0;

    // Puts the line settings into effect (on a network line: where the server
    // takes them). False when the line is not open, failed or refused them.
    virtual bool ApplySettings(const DCB &settings) = 0;

  private:
    // Only the platform's own half waits on a line (WaitSet, LineWatch): it
    // reaches this through its LineNative.
    friend struct LineNative;
    // Readies the line for a wait and gives what the system waits on: on Linux
    // the descriptor, on Windows the handle of an event that a pending read or
    // a comm event signals. -1 when there is nothing to wait on (closed).
    virtual std::intptr_t PrepareWait() = 0;
};
