#include "platform/Telnet.h"

using namespace telnet;

namespace
{

// A server takes the COM port option once; a few more times may be restarts of
// its device. One that keeps toggling it would have the settings sent on every
// round (tens of bytes for each six it sends), so after this many the option is
// declined for good.
constexpr int kMaxAgreements = 4;

void command(Bytes &out, std::uint8_t verb, std::uint8_t option)
{
    // Byte by byte: an initializer list inserted into the empty vector sets off
    // g++ 12's -Wstringop-overflow at -O3, wrongly.
    for (const std::uint8_t byte : {IAC, verb, option})
        out.push_back(byte);
}

// The value is escaped because a byte of it may equal IAC, which would otherwise be read as a
// command. The code itself goes out as it is.
void comPort(Bytes &out, std::uint8_t code, const Bytes &value)
{
    out.insert(out.end(), {IAC, SB, COM_PORT_OPTION, code});
    TelnetCodec::EscapeData(value.data(), value.size(), out);
    out.insert(out.end(), {IAC, SE});
}

// Options the client agrees to when the server asks with DO; another option is answered WONT.
bool clientMay(std::uint8_t option)
{
    return option == BINARY || option == SUPPRESS_GO_AHEAD || option == COM_PORT_OPTION;
}

// The server's echo would come back as a reply byte; everything else unknown is
// declined as well.
bool serverMay(std::uint8_t option)
{
    // COM_PORT_OPTION is absent because the client is the side that offers it.
    return option == BINARY || option == SUPPRESS_GO_AHEAD;
}

} // namespace

ComPortSettings ComPortSettingsFromDcb(const DCB &dcb)
{
    ComPortSettings s;
    s.baud = dcb.BaudRate;
    // A size outside 5 to 8 falls back to 8 bits.
    s.dataSize = dcb.ByteSize >= 5 && dcb.ByteSize <= 8 ? dcb.ByteSize : 8;
    switch (dcb.Parity) {
    case ODDPARITY:
        s.parity = PARITY_ODD;
        break;
    case EVENPARITY:
        s.parity = PARITY_EVEN;
        break;
    case MARKPARITY:
        s.parity = PARITY_MARK;
        break;
    case SPACEPARITY:
        s.parity = PARITY_SPACE;
        break;
    default:
        s.parity = PARITY_NONE;
    }
    s.stopSize = dcb.StopBits == TWOSTOPBITS    ? STOP_2
                 : dcb.StopBits == ONE5STOPBITS ? STOP_1_5
                                                : STOP_1;
    const DWORD rtsControl = dcbGet(dcb, dcbf::fRtsControl);
    // Either half of RTS/CTS is enough to select hardware flow, and it takes precedence over
    // XON/XOFF when both are set.
    const bool hardware = dcbGet(dcb, dcbf::fOutxCtsFlow) || rtsControl == RTS_CONTROL_HANDSHAKE;
    if (hardware)
        s.flow = FLOW_HARDWARE;
    else if (dcbGet(dcb, dcbf::fOutX) || dcbGet(dcb, dcbf::fInX))
        s.flow = FLOW_XON_XOFF;
    else
        s.flow = FLOW_NONE;
    // DTR handshake counts as on, since only DISABLE gives off.
    s.dtr = dcbGet(dcb, dcbf::fDtrControl) != DTR_CONTROL_DISABLE ? DTR_ON : DTR_OFF;
    // 0 marks "send no RTS command": under hardware flow control the line is not set by hand.
    // appendSettings checks for it.
    if (hardware)
        s.rts = 0;
    else
        s.rts = rtsControl == RTS_CONTROL_ENABLE ? RTS_ON : RTS_OFF;
    return s;
}

Bytes TelnetCodec::Start()
{
    Bytes out;
    // WantYes records an offer still open, so onVerb takes the server's DO as the answer and does
    // not reply to it.
    us_[BINARY] = Q::WantYes;
    command(out, WILL, BINARY);
    him_[BINARY] = Q::WantYes;
    command(out, DO, BINARY);
    us_[COM_PORT_OPTION] = Q::WantYes;
    command(out, WILL, COM_PORT_OPTION);
    return out;
}

ComPortControl TelnetCodec::Control() const
{
    // Derived from the negotiation state, so there is no second flag to keep in step. Before Start
    // has made the offer, No also reads as Refused.
    switch (us_[COM_PORT_OPTION]) {
    case Q::Yes:
        return ComPortControl::Agreed;
    case Q::WantYes:
        return ComPortControl::Pending;
    default:
        return ComPortControl::Refused;
    }
}

void TelnetCodec::EscapeData(const std::uint8_t *bytes, std::size_t count, Bytes &out)
{
    // Covers the usual case without IAC bytes; each doubled byte may grow the buffer further. For
    // example, 41 FF becomes 41 FF FF.
    out.reserve(out.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == IAC)
            out.push_back(IAC);
    }
}

void TelnetCodec::appendSettings(Bytes &out)
{
    // Requires settings_ to be set: SetSettings assigns it first and onVerb tests it.
    const ComPortSettings &s = *settings_;
    // Each command is answered with the value in use; the modem lines' answers
    // are not awaited, as a server whose device has no modem lines (ser2net on a
    // pseudo-terminal) gives none.
    auto command = [&](std::uint8_t code, const Bytes &value, bool awaited = true) {
        comPort(out, code, value);
        // Adds 1 or 0. A full set raises the count by five, or by four when the baud rate is left
        // out.
        unanswered_ += awaited;
    };
    // The order RFC 2217 recommends, so that no step passes through an invalid
    // combination at the server.
    if (s.baud != 0)
        command(SET_BAUDRATE,
                {static_cast<std::uint8_t>(s.baud >> 24), static_cast<std::uint8_t>(s.baud >> 16),
                 static_cast<std::uint8_t>(s.baud >> 8), static_cast<std::uint8_t>(s.baud)});
    command(SET_DATASIZE, {s.dataSize});
    command(SET_PARITY, {s.parity});
    command(SET_STOPSIZE, {s.stopSize});
    command(SET_CONTROL, {s.flow});
    command(SET_CONTROL, {s.dtr}, false);
    if (s.rts != 0)
        command(SET_CONTROL, {s.rts}, false);
}

void TelnetCodec::PurgeReceived(Bytes &out) const
{
    // Without agreement nothing is sent, as the server would not know the command.
    if (Control() == ComPortControl::Agreed)
        comPort(out, PURGE_DATA, {PURGE_RECEIVE});
}

void TelnetCodec::SetSettings(const ComPortSettings &settings, Bytes &out)
{
    // Stored even when it cannot be sent yet; onVerb sends it when the server agrees.
    settings_ = settings;
    if (Control() == ComPortControl::Agreed)
        appendSettings(out);
}

void TelnetCodec::onVerb(std::uint8_t verb, std::uint8_t option, Bytes &answer)
{
    // RFC 1143's rules without the queue (the client never changes its mind), so
    // that no answer is ever given to an answer and negotiation cannot loop.
    if (verb == DO || verb == DONT) {
        Q &q = us_[option];
        const bool wasAgreed = Control() == ComPortControl::Agreed;
        if (verb == DO) {
            if (option == COM_PORT_OPTION && q == Q::No && agreements_ >= kMaxAgreements)
                declined_ = true;
            if (q == Q::No) {
                if (clientMay(option) && !(option == COM_PORT_OPTION && declined_)) {
                    q = Q::Yes;
                    command(answer, WILL, option);
                } else {
                    command(answer, WONT, option);
                }
            } else {
                q = Q::Yes;
            }
        } else {
            if (q == Q::Yes)
                command(answer, WONT, option);
            q = Q::No;
        }
        if (option == COM_PORT_OPTION && !wasAgreed && Control() == ComPortControl::Agreed) {
            ++agreements_;
            if (settings_)
                appendSettings(answer);
        }
        if (option == COM_PORT_OPTION && Control() != ComPortControl::Agreed) {
            suspended_ = false;
            unanswered_ = 0; // a server without the option answers nothing
        }
        return;
    }
    Q &q = him_[option];
    if (verb == WILL) {
        if (q == Q::No) {
            if (serverMay(option)) {
                q = Q::Yes;
                command(answer, DO, option);
            } else {
                command(answer, DONT, option);
            }
        } else {
            q = Q::Yes;
        }
    } else { // WONT
        if (q == Q::Yes)
            command(answer, DONT, option);
        q = Q::No;
    }
}

void TelnetCodec::onSubnegotiation(Bytes &answer)
{
    // The layout is option, code, value. Other options and texts too short to hold a code are
    // ignored.
    if (sb_.size() < 2 || sb_[0] != COM_PORT_OPTION)
        return;
    const std::uint8_t code = sb_[1];
    // The guard matters because answers to the DTR and RTS commands carry the SET_CONTROL code too
    // but were never counted; without it the count could fall below zero.
    if (code >= SERVER + SET_BAUDRATE && code <= SERVER + SET_CONTROL && unanswered_ > 0)
        --unanswered_;
    const Bytes value(sb_.begin() + 2, sb_.end());
    // Gives no value unless the answer is exactly one byte long.
    auto one = [&]() -> std::optional<std::uint8_t> {
        if (value.size() != 1)
            return std::nullopt;
        return value[0];
    };
    switch (code) {
    case SERVER + SIGNATURE:
        // An empty signature is the server asking for ours; otherwise it is the server's own text.
        if (value.empty()) {
            static const std::string kSignature = "Morvalin";
            comPort(answer, SIGNATURE, Bytes(kSignature.begin(), kSignature.end()));
        } else {
            report_.signature.assign(value.begin(), value.end());
        }
        break;
    case SERVER + SET_BAUDRATE:
        // Four bytes, high byte first: 00 00 25 80 is 9600. Widening before the shift keeps a high
        // byte of 80 or more out of the sign bit of an int.
        if (value.size() == 4)
            report_.baud = std::uint32_t{value[0]} << 24 | std::uint32_t{value[1]} << 16 |
                           std::uint32_t{value[2]} << 8 | value[3];
        break;
    case SERVER + SET_DATASIZE:
        report_.dataSize = one();
        break;
    case SERVER + SET_PARITY:
        report_.parity = one();
        break;
    case SERVER + SET_STOPSIZE:
        report_.stopSize = one();
        break;
    case SERVER + SET_CONTROL:
        if (one() && *one() >= FLOW_NONE && *one() <= FLOW_HARDWARE)
            report_.control = one(); // the flow setting, not a DTR/RTS state
        break;
    case SERVER + NOTIFY_LINESTATE:
        report_.lineState = one();
        break;
    case SERVER + NOTIFY_MODEMSTATE:
        report_.modemState = one();
        break;
    case SERVER + FLOWCONTROL_SUSPEND:
        suspended_ = true;
        break;
    case SERVER + FLOWCONTROL_RESUME:
        suspended_ = false;
        break;
    default: // mask and purge acknowledgements: nothing to do
        break;
    }
}

void TelnetCodec::onCommand(std::uint8_t b, Bytes &data)
{
    // A doubled IAC stands for one data byte of 255. Receive handles the doubling inside a
    // subnegotiation itself.
    if (b == IAC) {
        data.push_back(IAC);
        state_ = State::Data;
    } else if (b == WILL || b == WONT || b == DO || b == DONT) {
        verb_ = b;
        state_ = State::Verb;
    } else if (b == SB) {
        // Cleared at the start, not after use, so leftovers of the previous subnegotiation cannot
        // leak into this one.
        sb_.clear();
        state_ = State::SbData;
    } else {
        state_ = State::Data; // NOP, GA, AYT, ...: nothing for a binary line
    }
}

void TelnetCodec::Receive(const std::uint8_t *bytes, std::size_t count, Bytes &data, Bytes &answer)
{
    // The state lives in the object, so a sequence may be split between calls: FF can end one
    // buffer and FD begin the next. Both outputs are appended to, not cleared.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        switch (state_) {
        case State::Data:
            if (b == IAC)
                state_ = State::Iac;
            else
                data.push_back(b);
            break;
        case State::Iac:
            onCommand(b, data);
            break;
        case State::Verb:
            onVerb(verb_, b, answer);
            state_ = State::Data;
            break;
        case State::SbData:
            if (b == IAC)
                state_ = State::SbIac;
            else if (sb_.size() < kMaxSubnegotiation)
                sb_.push_back(b);
            break;
        case State::SbIac:
            if (b == IAC) {
                if (sb_.size() < kMaxSubnegotiation)
                    sb_.push_back(IAC);
                state_ = State::SbData;
            } else if (b == SE) {
                onSubnegotiation(answer);
                state_ = State::Data;
            } else {
                // A command inside an unterminated subnegotiation: the server ended
                // it without SE; take what came and read the command.
                onSubnegotiation(answer);
                // Sets the next state itself; a WILL here, for instance, leads to State::Verb, so
                // the option byte that follows is read properly.
                onCommand(b, data);
            }
            break;
        }
    }
}
