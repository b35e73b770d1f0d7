#pragma once
// A line whose far end follows a script: replies become available once the line
// has taken a given number of bytes, as a controller answers only after the
// whole command arrived. It records every write, every discard and every wait,
// so tests see the exact bytes and framing the protocol produced.

#include "controller/Line.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class ScriptedLine : public Line
{
  public:
    // One awaited byte's fate: it arrives, nothing arrives in time, or the line fails.
    struct Reply {
        enum Kind { Byte, Silence, Fail } kind = Byte;
        std::uint8_t byte = 0;
    };
    static Reply byte(std::uint8_t b) { return {Reply::Byte, b}; }
    static Reply silence() { return {Reply::Silence, 0}; }
    static Reply fail() { return {Reply::Fail, 0}; }

    // Once `afterBytes` bytes in all have been written, `replies` arrive in order.
    void answer(std::size_t afterBytes, std::vector<Reply> replies);

    bool WriteData(const void *buffer, int count) override;
    ReadResult ReadByte(std::uint8_t *buffer, int milliseconds) override;
    void DiscardInput() override;

    std::vector<std::uint8_t> written;   // every byte, in order
    std::vector<int> writeSizes;         // the size of each WriteData call
    std::vector<std::size_t> discardsAt; // bytes written before each discard
    std::vector<int> waits;              // the limit of each ReadByte
    std::size_t dropped = 0;             // replies a discard threw away
    // The line takes no byte (a port that is not open, a send that failed): every
    // write returns false and nothing is written.
    bool refuseWrites = false;

  private:
    struct Pending {
        std::size_t afterBytes;
        std::vector<Reply> replies;
    };
    void deliver();
    std::vector<Pending> script_;
    std::deque<Reply> input_;
};
