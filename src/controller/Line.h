#pragma once
// The narrow line the protocol speaks through; TSerialPort, a trace tap and test
// lines implement it.

#include <cstdint>

class Line
{
  public:
    virtual ~Line() = default;
    // Hands `count` bytes to the line in order; true when all of them went out.
    virtual bool WriteData(const void *buffer, int count) = 0;
    // 0: a byte was received into *buffer. 2: nothing arrived within the limit.
    // 1: the line failed (no port, hung up). On 1 and 2 *buffer is not written.
    virtual int ReadByte(std::uint8_t *buffer, int milliseconds) = 0;
    // Drops bytes that arrived but were not read.
    virtual void DiscardInput() = 0;
};
