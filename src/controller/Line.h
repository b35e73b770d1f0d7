#pragma once
// The narrow line the protocol speaks through; TSerialPort, a trace tap and test
// lines implement it.

#include "platform/ReadResult.h"

#include <cstdint>

class Line
{
  public:
    virtual ~Line() = default;
    // Hands `count` bytes to the line in order; true when all of them went out.
    virtual bool WriteData(const void *buffer, int count) = 0;
    // Received: a byte was received into *buffer. TimedOut: nothing arrived
    // within the limit. Failed: the line failed (no port, hung up). Only on
    // Received is *buffer written.
    virtual ReadResult ReadByte(std::uint8_t *buffer, int milliseconds) = 0;
    // Drops bytes that arrived but were not read.
    virtual void DiscardInput() = 0;
};
