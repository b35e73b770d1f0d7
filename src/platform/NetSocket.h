#pragma once
// The system's side of a network line, for the line's own code in NetLine.cpp:
// sockets, name resolution, the per-user locks of network ports. One half per
// system (linux/NetSocket.cpp, windows/NetSocket.cpp); a socket and a lock are
// numbers here, a descriptor on Linux and a SOCKET or HANDLE on Windows.
// Errors are errno numbers on every system.

#include "platform/NetAddress.h"
#include "platform/NetOpen.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace netsock
{

using Clock = std::chrono::steady_clock;
inline constexpr std::intptr_t kNone = -1;

// Holds the lock called `name` for this user on this PC: a lock file's flock on
// Linux, a named kernel object on Windows. kNone with `error` (EBUSY: held
// elsewhere) and, for a fault of the lock folder, what it was in `why`.
std::intptr_t TakeLock(const std::string &name, NetLockProblem &why, int &error);
void DropLock(std::intptr_t &lock);

// Resolves `address` and connects within `deadline`: a connected non-blocking
// socket, or kNone with the reason in `result`.
std::intptr_t Connect(const NetAddress &address, Clock::time_point deadline, NetOpenResult &result);

// No delay for small writes, keep-alive, a small send buffer.
void Tune(std::intptr_t socket);
// Asks the peer's next segment to be acknowledged at once, where the system can.
void AckAtOnce(std::intptr_t socket);
// The connected peer's numeric host and port.
bool PeerEndpoint(std::intptr_t socket, std::string &host, unsigned &port);

enum class Io { Done, WouldBlock, Closed, Failed };
// One non-blocking send or receive; `done` bytes went or came. Closed: the peer
// ended the stream (a receive of nothing).
Io Send(std::intptr_t socket, const std::uint8_t *bytes, std::size_t count, std::size_t &done);
Io Receive(std::intptr_t socket, std::uint8_t *bytes, std::size_t count, std::size_t &done,
           bool peek = false);
// Waits until the socket can be read (or written) or `ms` pass: 1 ready, 0 not
// in time, -1 failed. A signal does not end the wait early.
int Wait(std::intptr_t socket, bool forWriting, int ms);
// Bytes that arrived and wait to be received.
std::size_t Queued(std::intptr_t socket);

// What a wait set waits on for input on `socket`: the descriptor on Linux; on
// Windows an event the socket signals (made on first use into `event`, reset
// when nothing is there). kNone for no socket.
std::intptr_t WaitHandle(std::intptr_t socket, std::intptr_t &event);
// Closes the socket and its event.
void Close(std::intptr_t &socket, std::intptr_t &event);

} // namespace netsock
