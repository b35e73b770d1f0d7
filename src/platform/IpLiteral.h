#pragma once
// Numeric host addresses as the system's own resolver reads them, so that an
// address the connection would read differently is refused when it is parsed.

#include <optional>
#include <string>

// The canonical text of an IPv6 address (lower case, the longest run of zero
// groups as "::"), or nothing when `text` is none.
std::optional<std::string> CanonicalIPv6(const std::string &text);

// A dotted IPv4 address the resolver takes as it is written.
bool IsIPv4Literal(const std::string &text);
