// Feeds a server's bytes to the Telnet codec, whole, byte by byte and in pieces
// the input itself chooses. Properties: the data out is the data in with IAC IAC
// undoubled and every command taken out, the same in every split; the
// subnegotiation held never exceeds its bound; each request gets one option answer
// at most; what the codec answers is bounded by what it was sent.

#include "FuzzCheck.h"
#include "platform/Telnet.h"

#include <cstddef>
#include <cstdint>

using namespace telnet;

namespace
{

struct Decoded {
    Bytes data, answer;
    std::size_t requests = 0; // DO, DONT, WILL, WONT received
    std::size_t largestSb = 0;
};

// The data a server's stream carries, by the plain reading of the framing: what
// the codec must give whatever it does with the commands.
Bytes dataOf(const Bytes &in, std::size_t &requests)
{
    enum { Data, Iac, Verb, Sb, SbIac } state = Data;
    Bytes data;
    requests = 0;
    for (std::uint8_t b : in) {
        switch (state) {
        case Data:
            if (b == IAC)
                state = Iac;
            else
                data.push_back(b);
            break;
        case Iac:
        command:
            if (b == IAC) {
                data.push_back(IAC);
                state = Data;
            } else if (b >= WILL && b <= DONT) {
                ++requests;
                state = Verb;
            } else {
                state = b == SB ? Sb : Data;
            }
            break;
        case Verb:
            state = Data;
            break;
        case Sb:
            if (b == IAC)
                state = SbIac;
            break;
        case SbIac:
            if (b == IAC) {
                state = Sb;
            } else if (b == SE) {
                state = Data;
            } else {
                // An unterminated subnegotiation ends at the next command.
                state = Iac;
                goto command;
            }
            break;
        }
    }
    return data;
}

// The option answers (IAC and a verb) in what the client sends; the rest of it is
// subnegotiations, whose IACs come doubled or as IAC SB / IAC SE.
std::size_t optionAnswers(const Bytes &out)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] != IAC)
            continue;
        if (out[i + 1] >= WILL && out[i + 1] <= DONT)
            ++n;
        ++i; // the byte after an IAC is never an IAC of its own
    }
    return n;
}

Decoded feed(const Bytes &in, const std::uint8_t *cuts, std::size_t cutCount, bool settings)
{
    TelnetCodec codec;
    Decoded d;
    codec.Start();
    if (settings) {
        ComPortSettings s;
        s.baud = 0x00FFFF25; // an escaped byte inside a command
        codec.SetSettings(s, d.answer);
    }
    std::size_t from = 0, c = 0;
    while (from < in.size()) {
        // cutCount == 0: the whole; a cut of 0 makes byte-by-byte pieces.
        std::size_t piece = in.size() - from;
        if (cutCount > 0)
            piece = std::min(piece, std::size_t{cuts[c++ % cutCount]} + 1);
        codec.Receive(in.data() + from, piece, d.data, d.answer);
        d.largestSb = std::max(d.largestSb, codec.HeldSubnegotiation());
        from += piece;
    }
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first bytes choose the pieces and whether settings are held.
    const bool settings = data[0] & 1;
    const std::size_t cutCount = std::min<std::size_t>(data[1] % 8, size - 2);
    const std::uint8_t *cuts = data + 2;
    const Bytes in(data + 2 + cutCount, data + size);

    std::size_t requests = 0;
    const Bytes expected = dataOf(in, requests);
    const std::uint8_t one = 0;
    const Decoded whole = feed(in, nullptr, 0, settings);
    const Decoded bytewise = feed(in, &one, 1, settings);
    const Decoded pieces = feed(in, cuts, cutCount, settings);

    FUZZ_CHECK(whole.data == expected, "data out is data in without commands");
    FUZZ_CHECK(bytewise.data == expected && pieces.data == expected, "same data in every split");
    FUZZ_CHECK(bytewise.answer == whole.answer && pieces.answer == whole.answer,
               "same answers in every split");
    for (const Decoded *d : {&whole, &bytewise, &pieces})
        FUZZ_CHECK(d->largestSb <= TelnetCodec::kMaxSubnegotiation, "subnegotiation bounded");
    // Start() asks three things; beyond them, one option answer per request.
    FUZZ_CHECK(optionAnswers(whole.answer) <= 3 + requests, "one answer per request at most");
    // The settings go out a few times at most (some 70 bytes each), the signature
    // answer is 14 bytes for a 6-byte request, every other answer 3 for 3.
    FUZZ_CHECK(whole.answer.size() <= 9 + 5 * 80 + 3 * in.size(), "answers bounded per byte");
    return 0;
}
