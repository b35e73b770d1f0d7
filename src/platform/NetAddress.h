#pragma once
// Network addresses of serial device servers, as a port name may give them:
//   tcp://HOST:PORT       a raw TCP connection that passes bytes through
//   rfc2217://HOST:PORT   Telnet with the COM port control option (line settings)
// HOST is a host name, a dotted IPv4 address or an IPv6 address in brackets;
// PORT is 1..65535. Scheme and host name compare case-insensitively.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class NetScheme { RawTcp, Rfc2217 };

enum class NetHostKind { Name, IPv4, IPv6 };

struct NetAddress {
    NetScheme scheme = NetScheme::RawTcp;
    NetHostKind hostKind = NetHostKind::Name;
    // Lower case; an IPv6 address in its canonical (compressed) form, no brackets.
    std::string host;
    std::uint16_t port = 0;

    // "scheme://host:port" with the host as above, brackets around IPv6: the same
    // text for every spelling of the same address.
    std::string Normalized() const;
    // "host:port" (brackets around IPv6): the network port itself, whichever
    // scheme speaks to it.
    std::string Endpoint() const;

    friend bool operator==(const NetAddress &, const NetAddress &) = default;
};

// Why a text is not an address; the texts for the technician are made above.
enum class NetAddressError { NotNetwork, UnknownScheme, BadHost, MissingPort, BadPort };

struct NetAddressParse {
    std::optional<NetAddress> address;
    NetAddressError error = NetAddressError::NotNetwork; // meaningful without an address
};

// True when `text` has the "scheme://" form at all, so that a port name is meant
// as a network address (and a parse error is worth reporting) rather than as a
// COM name or a device path.
bool LooksLikeNetAddress(std::string_view text);

NetAddressParse ParseNetAddress(std::string_view text);
