/*
 * Parses an integer in one pass from left to right, over blanks, sign, base prefix and digits,
 * giving the caller's default at the first violation; also prints integers.
 */
#include "platform/Conversions.h"

#include "platform/Bytes.h"

#include <limits>

int StrToIntDef(const QString &text, int def)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i < n && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Catches empty text, a lone sign and a bare prefix such as "$".
    if (i >= n)
        return def;
    // Accumulate in 64 bits; hex may use the whole 32-bit pattern (e.g. $FFFFFFFF = -1),
    // decimal must stay within the signed range.
    unsigned long long value = 0;
    for (; i < n; ++i) {
        const int d = HexDigitValue(text[i]);
        // HexDigitValue takes a to f too, so the base test rejects them in decimal.
        if (d < 0 || d >= base)
            return def;
        value = value * base + d;
        // Tested after each digit, so the next multiplication cannot overflow 64 bits.
        if (value > 0xFFFFFFFFull)
            return def;
    }
    long long result;
    if (base == 16) {
        result = static_cast<int>(static_cast<unsigned>(value));
    } else {
        // The negative range reaches one further: 2147483648 passes only with a minus sign.
        const unsigned long long limit =
            negative ? 1ull + std::numeric_limits<int>::max() : std::numeric_limits<int>::max();
        if (value > limit)
            return def;
        result = static_cast<long long>(value);
    }
    if (negative)
        result = -result;
    // Only -$80000000 fails here: negating -2147483648 gives 2147483648, one above the maximum.
    if (result < std::numeric_limits<int>::min() || result > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(result);
}

QString IntToStr(long long value)
{
    return QString::number(value);
}
