#pragma once
// The Win32 line configuration records, kept in their Win32 layout because the
// settings store saves the DCB member by member and a Windows build shares it.

#include <cstddef>
#include <cstdint>

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;

constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

// Parity values.
constexpr BYTE NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
// StopBits values.
constexpr BYTE ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;
// fDtrControl values.
constexpr DWORD DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
// fRtsControl values.
constexpr DWORD RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2,
                RTS_CONTROL_TOGGLE = 3;

// The flag bit-fields live in one 32-bit word (`Flags`) so that the record's bytes
// are exactly the Win32 ones on every compiler; the accessors give each field.
struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD Flags;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
static_assert(sizeof(DCB) == 28, "DCB must keep the Win32 layout");
static_assert(offsetof(DCB, Flags) == 8 && offsetof(DCB, ByteSize) == 18 &&
              offsetof(DCB, XonChar) == 21 && offsetof(DCB, wReserved1) == 26);

// One flag field of the DCB: its first bit and width within `Flags`.
struct DcbField {
    const char *name;
    unsigned shift;
    unsigned width;
};

// The fourteen flag fields in their stored order (fBinary ... fDummy2).
inline constexpr DcbField kDcbFlagFields[] = {
    {"fBinary", 0, 1},           {"fParity", 1, 1},     {"fOutxCtsFlow", 2, 1},
    {"fOutxDsrFlow", 3, 1},      {"fDtrControl", 4, 2}, {"fDsrSensitivity", 6, 1},
    {"fTXContinueOnXoff", 7, 1}, {"fOutX", 8, 1},       {"fInX", 9, 1},
    {"fErrorChar", 10, 1},       {"fNull", 11, 1},      {"fRtsControl", 12, 2},
    {"fAbortOnError", 14, 1},    {"fDummy2", 15, 17},
};

constexpr DWORD dcbGet(const DCB &d, const DcbField &f)
{
    const DWORD mask = f.width >= 32 ? MAXDWORD : ((DWORD{1} << f.width) - 1);
    return (d.Flags >> f.shift) & mask;
}

constexpr void dcbSet(DCB &d, const DcbField &f, DWORD value)
{
    const DWORD mask = f.width >= 32 ? MAXDWORD : ((DWORD{1} << f.width) - 1);
    d.Flags = (d.Flags & ~(mask << f.shift)) | ((value & mask) << f.shift);
}

// Named accessors for the fields that the program itself reads or sets.
namespace dcbf
{
inline constexpr const DcbField &fBinary = kDcbFlagFields[0];
inline constexpr const DcbField &fParity = kDcbFlagFields[1];
inline constexpr const DcbField &fOutxCtsFlow = kDcbFlagFields[2];
inline constexpr const DcbField &fOutxDsrFlow = kDcbFlagFields[3];
inline constexpr const DcbField &fDtrControl = kDcbFlagFields[4];
inline constexpr const DcbField &fDsrSensitivity = kDcbFlagFields[5];
inline constexpr const DcbField &fTXContinueOnXoff = kDcbFlagFields[6];
inline constexpr const DcbField &fOutX = kDcbFlagFields[7];
inline constexpr const DcbField &fInX = kDcbFlagFields[8];
inline constexpr const DcbField &fErrorChar = kDcbFlagFields[9];
inline constexpr const DcbField &fNull = kDcbFlagFields[10];
inline constexpr const DcbField &fRtsControl = kDcbFlagFields[11];
inline constexpr const DcbField &fAbortOnError = kDcbFlagFields[12];
inline constexpr const DcbField &fDummy2 = kDcbFlagFields[13];
} // namespace dcbf

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};

struct COMMCONFIG {
    DWORD dwSize;
    WORD wVersion;
    WORD wReserved;
    DCB dcb;
    DWORD dwProviderSubType;
    DWORD dwProviderOffset;
    DWORD dwProviderSize;
    wchar_t wcProviderData[1];
};
// Win32 declares wcProviderData as WCHAR (2 bytes); the stored size stays the Win32 one.
constexpr DWORD kCommConfigWin32Size = 52;
