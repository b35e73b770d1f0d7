// Our reading of the mode definition text against the system's own
// BuildCommDCBA: both start from the same record, so every member the text
// changes, and every member it must leave alone, is compared byte for byte.

#include "platform/ModeText.h"
#include "platform/Dcb.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

// The system's calls, declared here: <windows.h> has its own DCB type, which
// would clash with the record the program keeps in the Win32 layout.
extern "C" {
__declspec(dllimport) int __stdcall BuildCommDCBA(const char *definition, void *dcb);
__declspec(dllimport) void *__stdcall GetModuleHandleA(const char *name);
__declspec(dllimport) void *__stdcall GetProcAddress(void *module, const char *name);
}

namespace
{

// A record with every member set to something no mode text writes, so that a
// member changed by one side only shows.
DCB startingRecord()
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = 1200;
    dcb.ByteSize = 6;
    dcb.Parity = MARKPARITY;
    dcb.StopBits = ONE5STOPBITS;
    dcb.XonLim = 17;
    dcb.XoffLim = 23;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = '?';
    dcb.EofChar = 0x1a;
    dcb.EvtChar = '\n';
    dcbSet(dcb, dcbf::fOutxCtsFlow, 1);
    dcbSet(dcb, dcbf::fOutxDsrFlow, 1);
    dcbSet(dcb, dcbf::fDtrControl, DTR_CONTROL_HANDSHAKE);
    dcbSet(dcb, dcbf::fRtsControl, RTS_CONTROL_TOGGLE);
    dcbSet(dcb, dcbf::fOutX, 1);
    dcbSet(dcb, dcbf::fInX, 1);
    dcbSet(dcb, dcbf::fNull, 1);
    return dcb;
}

// The members in which the two records differ, by name.
std::set<std::string> differences(const DCB &ours, const DCB &system)
{
    std::set<std::string> names;
    auto member = [&](const char *name, long long a, long long b) {
        if (a != b)
            names.insert(name);
    };
    member("BaudRate", ours.BaudRate, system.BaudRate);
    member("ByteSize", ours.ByteSize, system.ByteSize);
    member("Parity", ours.Parity, system.Parity);
    member("StopBits", ours.StopBits, system.StopBits);
    for (const DcbField &field : kDcbFlagFields)
        member(field.name, dcbGet(ours, field), dcbGet(system, field));
    member("XonLim", ours.XonLim, system.XonLim);
    member("XoffLim", ours.XoffLim, system.XoffLim);
    return names;
}

std::string joined(const std::set<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += name + " ";
    return text;
}

// Whether this runs under Wine, whose BuildCommDCBA lacks some of the rules
// Windows documents (and our reader keeps).
bool underWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

struct Row {
    const char *text;
    bool valid;
    // Where Wine's BuildCommDCBA differs from the documented rules: it leaves
    // the binary flag, the flow control and the DTR/RTS modes as they were
    // unless the text names them (Windows switches flow control off), never
    // sets fParity, sets one stop bit when the text names none, reads no
    // two-digit rate, takes an empty text and refuses the handshake modes "hs"
    // and "tg" (wineDiffers "refused").
    const char *wineDiffers;
};

void PrintTo(const Row &row, std::ostream *out)
{
    *out << '"' << row.text << '"';
}

constexpr const char *kFlow =
    "fBinary fDtrControl fInX fOutX fOutxCtsFlow fOutxDsrFlow fRtsControl ";

class ModeTextAgainstSystem : public ::testing::TestWithParam<Row>
{
};

std::set<std::string> namesIn(const std::string &text)
{
    std::set<std::string> names;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(' ', at);
        const std::string name = text.substr(at, end == std::string::npos ? end : end - at);
        if (!name.empty())
            names.insert(name);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return names;
}

TEST_P(ModeTextAgainstSystem, ChangesWhatTheSystemChanges)
{
    const Row &row = GetParam();
    DCB ours = startingRecord();
    DCB system = startingRecord();
    const bool ourResult = BuildCommDCB(QString::fromLatin1(row.text), ours);
    const bool systemResult = BuildCommDCBA(row.text, &system) != 0;
    EXPECT_EQ(ourResult, row.valid) << row.text;
    if (!row.valid) {
        // Only Wine takes the empty text.
        if (!(underWine() && row.text[0] == '\0')) {
            EXPECT_FALSE(systemResult) << row.text;
        }
        return;
    }
    if (underWine() && std::string(row.wineDiffers) == "refused") {
        EXPECT_FALSE(systemResult) << row.text;
        return;
    }
    ASSERT_TRUE(systemResult) << row.text;
    const std::set<std::string> expected =
        underWine() ? namesIn(row.wineDiffers) : std::set<std::string>{};
    EXPECT_EQ(joined(differences(ours, system)), joined(expected)) << row.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ModeTextAgainstSystem,
    ::testing::Values(
        Row{"baud=9600 parity=N data=8 stop=1", true, kFlow},
        Row{"baud=19200 parity=e data=7 stop=2", true,
            "fBinary fDtrControl fInX fOutX fOutxCtsFlow fOutxDsrFlow fRtsControl fParity"},
        Row{"BAUD=115200 PARITY=O DATA=8 STOP=1.5", true,
            "fBinary fDtrControl fInX fOutX fOutxCtsFlow fOutxDsrFlow fRtsControl fParity"},
        Row{"baud=96 parity=n data=8 stop=1", true,
            "BaudRate fBinary fDtrControl fInX fOutX fOutxCtsFlow fOutxDsrFlow fRtsControl"},
        Row{"baud=12", true,
            "BaudRate StopBits fBinary fDtrControl fInX fOutX fOutxCtsFlow fOutxDsrFlow "
            "fRtsControl"},
        Row{"baud=110", true, kFlow}, Row{"baud=110 stop=1", true, kFlow},
        Row{"COM3: baud=4800 data=5", true,
            "StopBits fBinary fDtrControl fInX fOutX fOutxCtsFlow fOutxDsrFlow fRtsControl"},
        Row{"parity=m", true,
            "StopBits fBinary fDtrControl fInX fOutX fOutxCtsFlow fOutxDsrFlow fRtsControl "
            "fParity"},
        Row{"xon=on", true, "StopBits fBinary fDtrControl fOutxCtsFlow fOutxDsrFlow fRtsControl"},
        Row{"octs=on odsr=on", true, "StopBits fBinary fDtrControl fInX fOutX fRtsControl"},
        Row{"dtr=hs rts=hs", true, "refused"}, Row{"dtr=off rts=tg", true, "refused"},
        Row{"dtr=off rts=on", true, "StopBits fBinary fInX fOutX fOutxCtsFlow fOutxDsrFlow"},
        Row{"idsr=on", true,
            "StopBits fBinary fDtrControl fInX fOutX fOutxCtsFlow fOutxDsrFlow fRtsControl"},
        Row{"to=on", true,
            "StopBits fBinary fDtrControl fInX fOutX fOutxCtsFlow fOutxDsrFlow fRtsControl"},
        // What neither takes.
        Row{"", false, ""}, Row{"baud=9600 parity=x", false, ""}, Row{"data=9", false, ""},
        Row{"stop=3", false, ""}, Row{"speed=9600", false, ""}));

} // namespace
