/*
 * Checks address text with inet_pton and rewrites IPv6 in one spelling, so "0:0:0:0:0:0:0:1"
 * becomes "::1".
 */
#include "platform/IpLiteral.h"

#include <winsock2.h>

#include <ws2tcpip.h>

std::optional<std::string> CanonicalIPv6(const std::string &text)
{
    in6_addr v6{};
    // Malformed text gives 0 and an error -1, so only 1 passes.
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return std::nullopt;
    char canonical[INET6_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET6, &v6, canonical, sizeof canonical))
        return std::nullopt;
    return std::string(canonical);
}

bool IsIPv4Literal(const std::string &text)
{
    in_addr v4{};
    return inet_pton(AF_INET, text.c_str(), &v4) == 1;
}
