/*
 * Converts hex digits, little-endian byte strings and baud rate text.
 */
#include "platform/Bytes.h"

#include <QRegularExpression>

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QByteArray ToLittleEndian(std::uint64_t bits, int size)
{
    QByteArray data(size, '\0');
    // `size` may be 8 at most, as shifting by 64 bits or more is undefined.
    for (int b = 0; b < size; ++b)
        data[b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
    return data;
}

std::uint64_t FromLittleEndian(const QByteArray &data)
{
    std::uint64_t bits = 0;
    // Starts at the last, most significant byte: 34 12 gives 0x12, then 0x1234.
    for (qsizetype b = data.size() - 1; b >= 0; --b)
        bits = (bits << 8) | static_cast<unsigned char>(data[b]);
    return bits;
}

std::optional<DWORD> ParseBaudText(const QString &digits)
{
    // Ten digits cannot overflow 64 bits; 4294967296 passes here and fails the MAXDWORD test.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,10}$"));
    if (!decimal.match(digits).hasMatch())
        return std::nullopt;
    const qulonglong value = digits.toULongLong();
    if (value == 0 || value > MAXDWORD)
        return std::nullopt;
    return static_cast<DWORD>(value);
}
