#pragma once
// A line to a serial device server on the network: raw TCP that passes bytes
// through, or Telnet with the COM port control option (RFC 2217) that also carries
// the line settings. It offers what the local device side of the serial port
// offers, with the same results, so the protocol above cannot tell them apart.
//
// Exclusivity: one holder per network port (host and port, whichever scheme) for
// each user on this PC, in this or another process, through flock on a lock file
// in $XDG_RUNTIME_DIR/morvalin (else /tmp/morvalin-<uid>, 0700, ours). The name is
// locked before connecting, the peer's numeric address after, so that two
// spellings of one server cannot both hold it. The kernel drops the locks with a
// process that dies. Other users are kept off by the device server itself.

#include "platform/Dcb.h"
#include "platform/LineTransport.h"
#include "platform/NetAddress.h"
#include "platform/NetOpen.h"
#include "platform/Telnet.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The whole of Open: resolving, connecting and, for RFC 2217, the option's answer.
inline constexpr std::chrono::milliseconds kNetOpenBound{3000};
// How long Open waits within that for the server to take or refuse the COM port
// control option and to answer the settings; a server that never answers gets
// the line open without them.
inline constexpr std::chrono::milliseconds kNetNegotiationBound{1000};

class NetLine : public LineTransport
{
  public:
    NetLine();
    ~NetLine() override;
    NetLine(const NetLine &) = delete;
    NetLine &operator=(const NetLine &) = delete;

    // Connects to `address` within `bound`. For RFC 2217 it asks for the COM port
    // control option and sends `settings` once the server takes it, and returns
    // when the server has answered them (or after kNetNegotiationBound; settings
    // then go out whenever the server takes the option). Success does not
    // mean that the server took the settings: see LineControl(). A failure leaves
    // nothing open and holds no lock. Opening an open line closes it first.
    NetOpenResult Open(const NetAddress &address, const DCB &settings,
                       std::chrono::milliseconds bound = kNetOpenBound);

    // True when an open line was closed (also a failed one); false when none was.
    bool Close() override;

    // Open, also when the connection has since failed (until Close).
    bool IsOpen() const override { return fd_ >= 0; }
    // The connection ended or broke: the server closed it, a reset, a write that
    // stalled for the write bound. Reads give 1 once the bytes before it are read.
    bool Failed() const override { return failed_; }

    // Hands `count` bytes to the connection in order (0xFF doubled on RFC 2217).
    // True when all were taken; false when the line is not open or has failed, or
    // the server held the line (RFC 2217 flow-control suspend) for the whole bound
    // of 1000 ms. A connection that takes nothing for that bound has failed.
    bool WriteData(const void *buffer, int count) override;

    // Received (0): a byte was received into *buffer. TimedOut (2): nothing arrived within the
    // smaller of `milliseconds` and 100 ms (a negative value counts as 100). 1: at once when the
    // line is not open, or the connection has ended or failed and every byte received before that
    // was read. On 1 and 2 *buffer is not written.
    ReadResult ReadByte(std::uint8_t *buffer, int milliseconds) override;

    // Drops every data byte received and not yet read, including what has already
    // arrived at this end of the connection (within 100 ms; what a server sends
    // meanwhile stays for the next read); on RFC 2217 the server is asked to drop
    // what its device received as well.
    void DiscardInput() override;

    // Holds `settings` as the line's; on RFC 2217 sends them (now, or when the
    // option is agreed). False when the line is not open or has failed; true on
    // raw TCP, where the line settings belong to the device server.
    bool ApplySettings(const DCB &settings) override;

    // Takes in what has arrived, without waiting, and answers the server's requests
    // in it; the data stays to be read (the newest 64 KiB of it: a line never holds
    // more, whatever it is doing). At most 256 KiB a call, so that a flooded line
    // keeps its event loop turning: the socket stays readable for the next call.
    // This is how an idle line finds that the server closed it. False when the line
    // is not open or has failed.
    bool Poll();

    // RFC 2217 only (nothing on raw TCP): whether the server took the option.
    std::optional<ComPortControl> LineControl() const;
    // RFC 2217 only: the values the server reported in use, and its notifications.
    std::optional<ComPortReport> ServerReport() const;

    const NetAddress &Address() const { return address_; }

    // Data bytes received and not yet read: never more than the newest 64 KiB.
    std::size_t Unread() const { return in_.size() - head_; }

  private:
    std::intptr_t PrepareWait() override;
    enum class Pump { Progress, Timeout, Failed };
    enum class Flush { Done, Stalled, Failed };
    using Clock = std::chrono::steady_clock;

    Pump pump(Clock::time_point deadline);
    void take(const std::uint8_t *bytes, std::size_t count);
    Flush flush(Clock::time_point deadline);
    void fail();

    NetAddress address_;
    // The system's socket (a descriptor, a Winsock SOCKET) and the event its
    // waits use on Windows; the locks of the port's name and of its peer.
    std::intptr_t fd_ = -1;
    std::intptr_t event_ = 0;
    std::intptr_t nameLock_ = -1;
    std::intptr_t peerLock_ = -1;
    bool failed_ = false;
    bool notReading_ = false;             // failed because the server left its answers unread
    std::unique_ptr<TelnetCodec> telnet_; // RFC 2217 only
    Bytes in_;                            // received data not yet read, from head_
    std::size_t head_ = 0;
    Bytes out_; // bytes owed to the connection, not yet taken by it
};
