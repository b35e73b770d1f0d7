/*
 * Turns mode-style definition text into DCB line settings, and builds a default record directly
 * from a rate. The parser lowercases the text, cuts it at blanks and applies each key=value item
 * to a working copy whose flow control has first been switched off. Items take effect in order, so
 * the last of two equal keys wins, and the first unreadable item ends the parse. The copy reaches
 * the caller only after the whole text has been read.
 */
#include "platform/ModeText.h"

#include "platform/Bytes.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace
{

// An empty result means the value is neither word, which BuildCommDCB treats as bad text rather
// than as off. The match is exact; the text has been lowercased before it gets here.
std::optional<bool> onOff(const QString &v)
{
    if (v == QLatin1String("on"))
        return true;
    if (v == QLatin1String("off"))
        return false;
    return std::nullopt;
}

// The mode command's shorthand from the days of two-digit rate switches.
DWORD expandBaud(DWORD value)
{
    // Any other number passes through, so 110 stays 110 while 11 becomes 110.
    switch (value) {
    case 11:
        return 110;
    case 15:
        return 150;
    case 30:
        return 300;
    case 60:
        return 600;
    case 12:
        return 1200;
    case 24:
        return 2400;
    case 48:
        return 4800;
    case 96:
        return 9600;
    case 19:
        return 19200;
    default:
        return value;
    }
}

std::optional<DWORD> parseBaud(const QString &v)
{
    const std::optional<DWORD> value = ParseBaudText(v);
    if (!value)
        return std::nullopt;
    return expandBaud(*value);
}

} // namespace

bool BuildCommDCB(const QString &definition, DCB &dcb)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression devicePrefix(QStringLiteral("^com[1-9][0-9]*:$"));

    QStringList items = definition.toLower().split(blanks, Qt::SkipEmptyParts);
    // The prefix counts only as the first item: "COM3: baud=96" leaves just the baud item, while
    // "COM3:" alone leaves nothing and is refused.
    if (!items.isEmpty() && devicePrefix.match(items.first()).hasMatch())
        items.removeFirst();
    if (items.isEmpty())
        return false;

    // Members the text does not name keep the caller's values through this copy, and an early
    // return below leaves `dcb` untouched.
    DCB d = dcb;
    dcbSet(d, dcbf::fBinary, 1);
    dcbSet(d, dcbf::fOutX, 0);
    dcbSet(d, dcbf::fInX, 0);
    dcbSet(d, dcbf::fOutxCtsFlow, 0);
    dcbSet(d, dcbf::fOutxDsrFlow, 0);
    dcbSet(d, dcbf::fDsrSensitivity, 0);
    dcbSet(d, dcbf::fDtrControl, DTR_CONTROL_ENABLE);
    dcbSet(d, dcbf::fRtsControl, RTS_CONTROL_ENABLE);

    // The two-stop-bit rule has to wait until all items are read, since stop may come before or
    // after baud. "baud=11" gives 110 baud with two stop bits; "stop=1 baud=11" keeps one.
    bool stopGiven = false;
    bool baudGiven = false;
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Catches both an item without '=' (-1) and one with an empty key (0).
        if (eq <= 0)
            return false;
        const QString key = item.left(eq);
        const QString value = item.mid(eq + 1);

        if (key == QLatin1String("baud")) {
            const auto baud = parseBaud(value);
            if (!baud)
                return false;
            d.BaudRate = *baud;
            baudGiven = true;
        } else if (key == QLatin1String("parity")) {
            // A letter's position here is the parity code stored: 'n' gives 0 and 'e' gives 2, so
            // the order must follow the parity constants.
            static const QString letters = QStringLiteral("noems");
            if (value.size() != 1 || !letters.contains(value[0]))
                return false;
            const BYTE parity = static_cast<BYTE>(letters.indexOf(value[0]));
            d.Parity = parity;
            dcbSet(d, dcbf::fParity, parity != NOPARITY);
        } else if (key == QLatin1String("data")) {
            if (value.size() != 1 || value[0] < QLatin1Char('5') || value[0] > QLatin1Char('8'))
                return false;
            d.ByteSize = static_cast<BYTE>(value[0].unicode() - '0');
        } else if (key == QLatin1String("stop")) {
            if (value == QLatin1String("1"))
                d.StopBits = ONESTOPBIT;
            else if (value == QLatin1String("1.5"))
                d.StopBits = ONE5STOPBITS;
            else if (value == QLatin1String("2"))
                d.StopBits = TWOSTOPBITS;
            else
                return false;
            stopGiven = true;
        } else if (key == QLatin1String("dtr")) {
            if (value == QLatin1String("hs"))
                dcbSet(d, dcbf::fDtrControl, DTR_CONTROL_HANDSHAKE);
            else if (const auto on = onOff(value))
                dcbSet(d, dcbf::fDtrControl, *on ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE);
            else
                return false;
        } else if (key == QLatin1String("rts")) {
            if (value == QLatin1String("hs"))
                dcbSet(d, dcbf::fRtsControl, RTS_CONTROL_HANDSHAKE);
            else if (value == QLatin1String("tg"))
                dcbSet(d, dcbf::fRtsControl, RTS_CONTROL_TOGGLE);
            else if (const auto on = onOff(value))
                dcbSet(d, dcbf::fRtsControl, *on ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE);
            else
                return false;
        } else {
            // The remaining keys take just on or off, so the value is checked before the key;
            // "to=5" fails even though a valid "to" changes nothing.
            const auto on = onOff(value);
            if (!on)
                return false;
            if (key == QLatin1String("xon")) {
                dcbSet(d, dcbf::fOutX, *on);
                dcbSet(d, dcbf::fInX, *on);
            } else if (key == QLatin1String("odsr")) {
                dcbSet(d, dcbf::fOutxDsrFlow, *on);
            } else if (key == QLatin1String("octs")) {
                dcbSet(d, dcbf::fOutxCtsFlow, *on);
            } else if (key == QLatin1String("idsr")) {
                dcbSet(d, dcbf::fDsrSensitivity, *on);
            } else if (key != QLatin1String("to")) {
                // "to" sets the write time-out policy, which is not part of the DCB.
                return false;
            }
        }
    }
    // The mode command's rule for the slowest teleprinter rate.
    if (baudGiven && !stopGiven && d.BaudRate == 110)
        d.StopBits = TWOSTOPBITS;
    dcb = d;
    return true;
}

DCB DefaultLineDcb(DWORD baudRate)
{
    // Zeroing the record leaves the flow-control flags off, so just the nonzero ones are set
    // below.
    DCB d{};
    d.DCBlength = sizeof(DCB);
    d.BaudRate = baudRate;
    d.ByteSize = 8;
    d.Parity = NOPARITY;
    d.StopBits = ONESTOPBIT;
    dcbSet(d, dcbf::fBinary, 1);
    dcbSet(d, dcbf::fDtrControl, DTR_CONTROL_ENABLE);
    dcbSet(d, dcbf::fRtsControl, RTS_CONTROL_ENABLE);
    return d;
}
