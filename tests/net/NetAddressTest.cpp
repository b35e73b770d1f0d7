// Which port names are network addresses, and how each is read.
#include "platform/NetAddress.h"

#include <gtest/gtest.h>

namespace
{

struct AddressCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *label;
    const char *text;
    bool ok;
    NetAddressError error;  // when !ok
    const char *normalized; // when ok
    NetHostKind kind;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of AddressCase.
// Failures then show the address instead of raw bytes.
void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << c.text;
}

class NetAddressParseTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(NetAddressParseTest, ReadsOrRefuses)
{
    const AddressCase &c = GetParam();
    const NetAddressParse p = ParseNetAddress(c.text);
    // Has to be an ASSERT, because the lines below dereference the address when one is expected.
    ASSERT_EQ(p.address.has_value(), c.ok) << c.text;
    if (!c.ok) {
        EXPECT_EQ(p.error, c.error) << c.text;
        return;
    }
    EXPECT_EQ(p.address->Normalized(), c.normalized);
    EXPECT_EQ(p.address->hostKind, c.kind);
    // The normalized text reads back as the same address.
    const NetAddressParse again = ParseNetAddress(p.address->Normalized());
    ASSERT_TRUE(again.address);
    EXPECT_EQ(*again.address, *p.address);
}

using E = NetAddressError;
using K = NetHostKind;
// Accepted addresses come first, then the refused ones grouped by error. For an accepted case the
// error is an unused {}, and for a refused one the text and kind are. The edges are covered on
// both sides: ports 1 and 65535 pass, 0 and 65536 do not, and 99999999999 does not even fit in 32
// bits, so it must be refused and not wrapped into range.
const AddressCase kCases[] = {
    {"RawName", "tcp://gate-7.site:4001", true, {}, "tcp://gate-7.site:4001", K::Name},
    {"Rfc2217Name", "rfc2217://gate-7.site:4001", true, {}, "rfc2217://gate-7.site:4001", K::Name},
    {"CaseFolded", "RFC2217://Gate-7.SITE:4001", true, {}, "rfc2217://gate-7.site:4001", K::Name},
    {"FinalDotDropped", "tcp://gate.site.:23", true, {}, "tcp://gate.site:23", K::Name},
    {"SingleLabel", "tcp://localhost:2000", true, {}, "tcp://localhost:2000", K::Name},
    {"IPv4", "tcp://127.0.0.1:4001", true, {}, "tcp://127.0.0.1:4001", K::IPv4},
    {"IPv6Loopback", "tcp://[::1]:4001", true, {}, "tcp://[::1]:4001", K::IPv6},
    {"IPv6Compressed",
     "rfc2217://[FE80:0:0:0:0:0:0:1]:7",
     true,
     {},
     "rfc2217://[fe80::1]:7",
     K::IPv6},
    {"IPv6MappedIPv4",
     "tcp://[::ffff:127.0.0.1]:9",
     true,
     {},
     "tcp://[::ffff:127.0.0.1]:9",
     K::IPv6},
    {"LowestPort", "tcp://h:1", true, {}, "tcp://h:1", K::Name},
    {"HighestPort", "tcp://h:65535", true, {}, "tcp://h:65535", K::Name},
    {"LeadingZerosInPort", "tcp://h:04001", true, {}, "tcp://h:4001", K::Name},

    {"ComName", "COM3", false, E::NotNetwork, "", {}},
    {"DevicePath", "/dev/ttyUSB0", false, E::NotNetwork, "", {}},
    {"NoScheme", "://h:1", false, E::NotNetwork, "", {}},
    {"UnknownScheme", "telnet://h:23", false, E::UnknownScheme, "", {}},
    {"UdpScheme", "udp://h:23", false, E::UnknownScheme, "", {}},
    {"MissingPort", "tcp://gate-7.site", false, E::MissingPort, "", {}},
    {"EmptyPort", "tcp://gate-7.site:", false, E::MissingPort, "", {}},
    {"IPv6MissingPort", "tcp://[::1]", false, E::MissingPort, "", {}},
    {"IPv6ColonNoPort", "tcp://[::1]:", false, E::MissingPort, "", {}},
    {"PortZero", "tcp://h:0", false, E::BadPort, "", {}},
    {"PortTooLarge", "tcp://h:65536", false, E::BadPort, "", {}},
    {"PortHuge", "tcp://h:99999999999", false, E::BadPort, "", {}},
    {"PortSigned", "tcp://h:+23", false, E::BadPort, "", {}},
    {"PortLetters", "tcp://h:telnet", false, E::BadPort, "", {}},
    {"PathAfterPort", "tcp://h:23/x", false, E::BadPort, "", {}},
    {"EmptyHost", "tcp://:4001", false, E::BadHost, "", {}},
    {"IPv6WithoutBrackets", "tcp://::1:4001", false, E::BadHost, "", {}},
    {"IPv6Unclosed", "tcp://[::1:4001", false, E::BadHost, "", {}},
    {"IPv6Invalid", "tcp://[::g]:4001", false, E::BadHost, "", {}},
    {"IPv4Invalid", "tcp://300.1.1.1:4001", false, E::BadHost, "", {}},
    {"IPv4Short", "tcp://10.1:4001", false, E::BadHost, "", {}},
    {"Underscore", "tcp://gate_7:4001", false, E::BadHost, "", {}},
    {"LeadingHyphen", "tcp://-gate:4001", false, E::BadHost, "", {}},
    {"EmptyLabel", "tcp://gate..site:4001", false, E::BadHost, "", {}},
    {"UserInfo", "tcp://user@gate:4001", false, E::BadHost, "", {}},
    {"Space", "tcp://gate site:4001", false, E::BadHost, "", {}},
    {"ShellText", "tcp://$(reboot):4001", false, E::BadHost, "", {}},
};

// Names each test after its label in place of a running number, so a case keeps its name when
// others are added before it.
INSTANTIATE_TEST_SUITE_P(Names, NetAddressParseTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(NetAddressTest, EndpointIgnoresTheScheme)
{
    // "::1" and "0::1" are two spellings of the same IPv6 address, so besides the scheme this
    // checks that the endpoint is built from the normalized host.
    const auto raw = ParseNetAddress("tcp://[::1]:4001").address;
    const auto telnet = ParseNetAddress("rfc2217://[0::1]:4001").address;
    ASSERT_TRUE(raw && telnet);
    EXPECT_EQ(raw->Endpoint(), "[::1]:4001");
    EXPECT_EQ(raw->Endpoint(), telnet->Endpoint());
}

TEST(NetAddressTest, LongestNameAndLabel)
{
    // 63 characters is the DNS limit for one label. With ".site" the name has 68, or 69 with one
    // more letter, far below the limit for a whole name, so only the label can be the reason for
    // the refusal.
    const std::string label63(63, 'a');
    EXPECT_TRUE(ParseNetAddress("tcp://" + label63 + ".site:1").address);
    EXPECT_FALSE(ParseNetAddress("tcp://" + label63 + "a.site:1").address);
    // Grows as "a", "a.a", "a.a.a", that is 1, 3, 5 and so on to exactly 253 characters, in 127
    // labels of one letter. No label comes near its own limit, so the total length alone decides.
    std::string name253;
    while (name253.size() < 253)
        name253 += name253.empty() ? "a" : ".a";
    ASSERT_EQ(name253.size(), 253u);
    EXPECT_TRUE(ParseNetAddress("tcp://" + name253 + ":1").address);
    // The extra letter only turns the last label into "aa", which is valid, but brings the name to
    // 254 characters.
    EXPECT_FALSE(ParseNetAddress("tcp://" + name253 + "a:1").address);
}

} // namespace
