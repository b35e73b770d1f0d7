#include "platform/NetAddress.h"

#include "platform/IpLiteral.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace
{

std::string lower(std::string_view s)
{
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, so each char goes in as
    // unsigned.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool isDigits(std::string_view s)
{
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A host name as RFC 1123 has it: dot-separated labels of letters, digits and
// inner hyphens, at most 63 characters each and 253 in all (one final dot allowed).
bool isHostName(std::string_view s)
{
    if (!s.empty() && s.back() == '.')
        s.remove_suffix(1);
    if (s.empty() || s.size() > 253)
        return false;
    std::size_t start = 0;
    // `<=` lets the loop see an empty label at the end: "a.." loses one dot above, and the empty
    // label after "a." is then refused. The last label sets start to size + 1, which ends the
    // loop.
    while (start <= s.size()) {
        const std::size_t dot = std::min(s.find('.', start), s.size());
        const std::string_view label = s.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (const unsigned char c : label)
            if (!std::isalnum(c) && c != '-')
                return false;
        start = dot + 1;
    }
    return true;
}

// Every label numeric: meant as an IPv4 address, whether or not it is a valid one,
// so "300.1.1.1" is a bad address rather than a name to look up.
bool looksNumeric(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return std::isdigit(c) != 0 || c == '.';
    });
}

NetAddressParse fail(NetAddressError e)
{
    return NetAddressParse{std::nullopt, e};
}

} // namespace

std::string NetAddress::Endpoint() const
{
    const std::string h = hostKind == NetHostKind::IPv6 ? "[" + host + "]" : host;
    return h + ":" + std::to_string(port);
}

std::string NetAddress::Normalized() const
{
    return std::string(scheme == NetScheme::Rfc2217 ? "rfc2217://" : "tcp://") + Endpoint();
}

bool LooksLikeNetAddress(std::string_view text)
{
    const std::size_t sep = text.find("://");
    if (sep == std::string_view::npos || sep == 0)
        return false;
    // A '/' before the separator fails here, so a device path that happens to contain "://" is not
    // taken for an address.
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(sep),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-'; });
}

NetAddressParse ParseNetAddress(std::string_view text)
{
    if (!LooksLikeNetAddress(text))
        return fail(NetAddressError::NotNetwork);
    const std::size_t sep = text.find("://");
    const std::string scheme = lower(text.substr(0, sep));
    NetAddress a;
    if (scheme == "tcp")
        a.scheme = NetScheme::RawTcp;
    else if (scheme == "rfc2217")
        a.scheme = NetScheme::Rfc2217;
    else
        return fail(NetAddressError::UnknownScheme);

    std::string_view rest = text.substr(sep + 3);
    std::string_view host;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return fail(NetAddressError::BadHost);
        host = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        const std::optional<std::string> canonical = CanonicalIPv6(std::string(host));
        if (!canonical)
            return fail(NetAddressError::BadHost);
        a.hostKind = NetHostKind::IPv6;
        a.host = *canonical;
    } else {
        const std::size_t colon = rest.rfind(':');
        host = rest.substr(0, colon == std::string_view::npos ? rest.size() : colon);
        rest.remove_prefix(host.size());
        if (host.find(':') != std::string_view::npos)
            return fail(NetAddressError::BadHost); // an IPv6 address needs its brackets
        const std::string h = lower(host);
        if (looksNumeric(h)) {
            if (!IsIPv4Literal(h))
                return fail(NetAddressError::BadHost);
            a.hostKind = NetHostKind::IPv4;
        } else if (!isHostName(h)) {
            return fail(NetAddressError::BadHost);
        }
        a.host = h;
        if (a.hostKind == NetHostKind::Name && a.host.back() == '.')
            a.host.pop_back();
    }

    if (rest.empty() || rest.front() != ':' || rest.size() == 1)
        return fail(NetAddressError::MissingPort);
    const std::string_view digits = rest.substr(1);
    unsigned port = 0;
    if (!isDigits(digits) || digits.size() > 5)
        return fail(NetAddressError::BadPort);
    std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (port == 0 || port > 65535)
        return fail(NetAddressError::BadPort);
    a.port = static_cast<std::uint16_t>(port);
    return NetAddressParse{a, NetAddressError::NotNetwork};
}
