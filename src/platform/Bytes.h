#pragma once
// Small byte and digit helpers that the conversions, the mode text, the line
// settings and the registry file share, so that each rule exists once.

#include "platform/Dcb.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <cstdint>
#include <optional>

// 0..15 for a hexadecimal digit of either case, -1 for anything else.
int HexDigitValue(QChar c);

// The lowest `size` bytes of `bits`, least significant first.
QByteArray ToLittleEndian(std::uint64_t bits, int size);
// The bytes of `data` (at most 8), least significant first, as one number.
std::uint64_t FromLittleEndian(const QByteArray &data);

// A rate written as decimal digits only, 1 to 4294967295; anything else, 0
// included (it reads as "no line configuration held"), is no rate.
std::optional<DWORD> ParseBaudText(const QString &digits);
