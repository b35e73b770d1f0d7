#pragma once
// The client side of Telnet (RFC 854/855) with the COM port control option
// (RFC 2217), as a pure byte codec: the connection feeds it what it receives and
// sends what it is told, so every rule here is testable without a socket.

#include "platform/Dcb.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace telnet
{
constexpr std::uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
// Options.
constexpr std::uint8_t BINARY = 0, ECHO = 1, SUPPRESS_GO_AHEAD = 3, COM_PORT_OPTION = 44;
// COM port control commands as the client sends them; the server's answers and
// notifications carry the same code plus 100.
constexpr std::uint8_t SIGNATURE = 0, SET_BAUDRATE = 1, SET_DATASIZE = 2, SET_PARITY = 3,
                       SET_STOPSIZE = 4, SET_CONTROL = 5, NOTIFY_LINESTATE = 6,
                       NOTIFY_MODEMSTATE = 7, FLOWCONTROL_SUSPEND = 8, FLOWCONTROL_RESUME = 9,
                       SET_LINESTATE_MASK = 10, SET_MODEMSTATE_MASK = 11, PURGE_DATA = 12;
constexpr std::uint8_t SERVER = 100;
constexpr std::uint8_t PURGE_RECEIVE = 1;
// Values.
constexpr std::uint8_t PARITY_NONE = 1, PARITY_ODD = 2, PARITY_EVEN = 3, PARITY_MARK = 4,
                       PARITY_SPACE = 5;
constexpr std::uint8_t STOP_1 = 1, STOP_2 = 2, STOP_1_5 = 3;
constexpr std::uint8_t FLOW_NONE = 1, FLOW_XON_XOFF = 2, FLOW_HARDWARE = 3, DTR_ON = 8, DTR_OFF = 9,
                       RTS_ON = 11, RTS_OFF = 12;
} // namespace telnet

// The held line settings in RFC 2217's values.
struct ComPortSettings {
    std::uint32_t baud = 0;    // 0: keep the server's rate (no configuration held)
    std::uint8_t dataSize = 8; // 5..8
    std::uint8_t parity = telnet::PARITY_NONE;
    std::uint8_t stopSize = telnet::STOP_1;
    std::uint8_t flow = telnet::FLOW_NONE;
    std::uint8_t dtr = telnet::DTR_ON;
    std::uint8_t rts = telnet::RTS_ON; // 0: left to hardware flow control
    friend bool operator==(const ComPortSettings &, const ComPortSettings &) = default;
};

// The same reading of the DCB as the local line's termios mapping: out-of-range
// size, parity or stop bits read as 8, none, one; RTS/CTS when either CTS output
// flow or RTS handshake is asked for, else XON/XOFF when either direction asks for
// it; RTS toggle leaves RTS off. DSR flow and DSR sensitivity have no equivalent.
ComPortSettings ComPortSettingsFromDcb(const DCB &dcb);

// Whether the server took the COM port control option.
enum class ComPortControl { Pending, Agreed, Refused };

// What the server last reported (its answers hold the values in use, which may
// differ from those asked for).
struct ComPortReport {
    std::optional<std::uint32_t> baud;
    std::optional<std::uint8_t> dataSize, parity, stopSize, control;
    std::optional<std::uint8_t> lineState, modemState;
    std::string signature;
};

class TelnetCodec
{
  public:
    // Longest subnegotiation kept; a longer one is cut (its meaning is lost, the
    // stream's framing is not).
    static constexpr std::size_t kMaxSubnegotiation = 512;

    // What the client asks for as the connection opens: binary both ways and the
    // COM port control option.
    Bytes Start();

    // Takes received bytes in any split: data bytes are appended to `data` in
    // order, what the client owes the server (option answers, and the held
    // settings once the option is agreed) to `answer`. Each DO or WILL gets one
    // option answer at most; a server that takes the COM port option more than a
    // few times has it declined for good.
    void Receive(const std::uint8_t *bytes, std::size_t count, Bytes &data, Bytes &answer);

    // Data for the wire: every 0xFF doubled.
    static void EscapeData(const std::uint8_t *bytes, std::size_t count, Bytes &out);

    // Holds `settings` as the line's; their commands are appended to `out` now
    // when the option is agreed, else sent as soon as it is.
    void SetSettings(const ComPortSettings &settings, Bytes &out);

    // Asks the server to drop what its device received and it did not pass on yet,
    // as a local port drops its input (nothing while the option is not agreed).
    void PurgeReceived(Bytes &out) const;

    ComPortControl Control() const;
    // Every framing and flow command sent has been answered: the server has its
    // device open and set up.
    bool SettingsAnswered() const { return unanswered_ == 0; }
    // The server asked the client to stop sending data for now.
    bool Suspended() const { return suspended_; }
    const ComPortReport &Report() const { return report_; }
    // Bytes of the subnegotiation being received, at most kMaxSubnegotiation.
    std::size_t HeldSubnegotiation() const { return sb_.size(); }

  private:
    enum class Q : std::uint8_t { No, Yes, WantYes };
    enum class State : std::uint8_t { Data, Iac, Verb, SbData, SbIac };

    void onCommand(std::uint8_t b, Bytes &data);
    void onVerb(std::uint8_t verb, std::uint8_t option, Bytes &answer);
    void onSubnegotiation(Bytes &answer);
    void appendSettings(Bytes &out);

    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    Bytes sb_;
    std::array<Q, 256> us_{};  // options on the client's side (WILL/WONT)
    std::array<Q, 256> him_{}; // options on the server's side (DO/DONT)
    std::optional<ComPortSettings> settings_;
    bool suspended_ = false;
    int unanswered_ = 0;    // settings commands sent and not yet answered (a few at most)
    int agreements_ = 0;    // times the server took the COM port option
    bool declined_ = false; // the option is declined for good
    ComPortReport report_;
};
