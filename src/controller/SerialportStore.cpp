// The settings store of TSerialPort: the port name and the held DCB, member by
// member, in the per-user registry. Each operation opens its own registry object
// and lets its errors go to the caller; an error stops the operation at the value
// that failed.

#include "controller/Serialport.h"

#include "platform/Registry.h"

#include <cstdint>

namespace
{

const QString kComSettings = QStringLiteral("ComSettings");
const QString kPortValue = QStringLiteral("Port");
const QString kDcbSection = QStringLiteral("DCB");

// The two DWORD members stored as floats ahead of the flag fields.
struct DwordMember {
    const char *name;
    DWORD DCB::*member;
};
constexpr DwordMember kDwordMembers[] = {
    {"DCBlength", &DCB::DCBlength},
    {"BaudRate", &DCB::BaudRate},
};

// The members stored as integers: WORDs and BYTEs zero-extended, the chars
// sign-extended; a load keeps the low 16 or 8 bits.
struct IntegerMember {
    const char *name;
    int (*get)(const DCB &);
    void (*set)(DCB &, int);
};

template <WORD DCB::*M> constexpr IntegerMember wordMember(const char *name)
{
    return {name, [](const DCB &d) { return static_cast<int>(d.*M); },
            [](DCB &d, int v) { d.*M = static_cast<WORD>(v & 0xFFFF); }};
}

template <BYTE DCB::*M> constexpr IntegerMember byteMember(const char *name)
{
    return {name, [](const DCB &d) { return static_cast<int>(d.*M); },
            [](DCB &d, int v) { d.*M = static_cast<BYTE>(v & 0xFF); }};
}

template <char DCB::*M> constexpr IntegerMember charMember(const char *name)
{
    return {name, [](const DCB &d) { return static_cast<int>(static_cast<signed char>(d.*M)); },
            [](DCB &d, int v) { d.*M = static_cast<char>(static_cast<unsigned char>(v & 0xFF)); }};
}

constexpr IntegerMember kIntegerMembers[] = {
    wordMember<&DCB::wReserved>("wReserved"), wordMember<&DCB::XonLim>("XonLim"),
    wordMember<&DCB::XoffLim>("XoffLim"),     byteMember<&DCB::ByteSize>("ByteSize"),
    byteMember<&DCB::Parity>("Parity"),       byteMember<&DCB::StopBits>("StopBits"),
    charMember<&DCB::XonChar>("XonChar"),     charMember<&DCB::XoffChar>("XoffChar"),
    charMember<&DCB::ErrorChar>("ErrorChar"), charMember<&DCB::EofChar>("EofChar"),
    charMember<&DCB::EvtChar>("EvtChar"),     wordMember<&DCB::wReserved1>("wReserved1"),
};

// A stored float as the whole number the member takes its low bits from:
// truncated toward zero; out of the 64-bit range, or no number at all, is 0.
std::uint64_t storedWhole(double value)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (!(value >= -kTwoTo63 && value < kTwoTo63))
        return 0;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

} // namespace

void TSerialPort::SavePortName(const QString &name, const QString &keyPath)
{
    TRegistryIniFile ini(keyPath);
    ini.WriteString(kComSettings, kPortValue, name);
}

QString TSerialPort::LoadPortName(const QString &keyPath)
{
    TRegistryIniFile ini(keyPath);
    return ini.ReadString(kComSettings, kPortValue, QStringLiteral("NULL"));
}

void TSerialPort::SaveDcb(const QString &keyPath)
{
    TRegistryIniFile ini(keyPath);
    const DCB &dcb = Config.dcb;
    for (const DwordMember &m : kDwordMembers)
        ini.WriteFloat(kDcbSection, QLatin1String(m.name), static_cast<double>(dcb.*m.member));
    for (const DcbField &field : kDcbFlagFields)
        ini.WriteFloat(kDcbSection, QLatin1String(field.name),
                       static_cast<double>(dcbGet(dcb, field)));
    for (const IntegerMember &m : kIntegerMembers)
        ini.WriteInteger(kDcbSection, QLatin1String(m.name), m.get(dcb));
}

void TSerialPort::LoadDcb(const QString &keyPath)
{
    TRegistryIniFile ini(keyPath);
    DCB &dcb = Config.dcb;
    for (const DwordMember &m : kDwordMembers)
        dcb.*m.member =
            static_cast<DWORD>(storedWhole(ini.ReadFloat(kDcbSection, QLatin1String(m.name), 0)));
    for (const DcbField &field : kDcbFlagFields)
        dcbSet(dcb, field,
               static_cast<DWORD>(
                   storedWhole(ini.ReadFloat(kDcbSection, QLatin1String(field.name), 0))));
    for (const IntegerMember &m : kIntegerMembers)
        m.set(dcb, ini.ReadInteger(kDcbSection, QLatin1String(m.name), 0));
}
