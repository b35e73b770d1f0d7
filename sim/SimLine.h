#pragma once
// What the simulated controller is connected by: the master side of a
// pseudo-terminal (the serial line a program opens as a device), or a TCP port
// (what a program reaches as tcp://HOST:PORT, and the only line on Windows,
// which has no pseudo-terminals). The controller's logic sees bytes only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sim
{

class SimLine
{
  public:
    using Clock = std::chrono::steady_clock;
    virtual ~SimLine() = default;

    // Called once on the serving thread before anything else.
    virtual void OnServingThread() {}
    // Waits for bytes: their count, 0 when woken (see Wake) or when nothing
    // came, -1 when there is nobody on the line for now (the caller waits a
    // little and asks again).
    virtual long Read(std::uint8_t *buffer, std::size_t size) = 0;
    // Writes all of `bytes` unless the line is stuck until `giveUp` or nobody
    // is on it (the bytes are lost then, as on a real line). False when woken.
    virtual bool Write(const std::uint8_t *bytes, std::size_t count, Clock::time_point giveUp) = 0;
    // Sleeps for `ms`; false when woken meanwhile.
    virtual bool Sleep(int ms) = 0;
    // Ends every wait for good, from any thread.
    virtual void Wake() = 0;
    // Hangs up: the peer sees the line end, as with an unplugged adapter.
    virtual void Close() = 0;
    // Where a program finds the line: a device path, or "tcp://HOST:PORT".
    virtual std::string Where() const = 0;
};

// A pseudo-terminal in raw mode (Linux). Throws std::system_error.
std::unique_ptr<SimLine> OpenPtyLine();

// A listening TCP port on `host` (a numeric address) and `port` (0: any free
// one), serving one connection at a time; a new one is taken when the last
// one ended. Throws std::system_error.
std::unique_ptr<SimLine> OpenTcpLine(const std::string &host, int port);

} // namespace sim
