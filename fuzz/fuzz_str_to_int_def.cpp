// StrToIntDef against a small reference of its rules, written apart from it:
// leading blanks; a sign; "$", "x" or "0x" for hex; at least one digit of the
// base and nothing else. Hex gives the 32-bit pattern (then negated), decimal must
// lie in the int range; anything else gives the default.
#include "FuzzCheck.h"
#include "platform/Conversions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace
{

std::optional<int> reference(const std::u16string &s)
{
    std::size_t i = s.find_first_not_of(u' ');
    if (i == std::u16string::npos)
        return std::nullopt;
    bool negative = false;
    if (s[i] == u'-' || s[i] == u'+')
        negative = s[i++] == u'-';
    unsigned base = 10;
    const std::u16string rest = s.substr(i);
    if (rest.starts_with(u"$") || rest.starts_with(u"x") || rest.starts_with(u"X")) {
        base = 16;
        i += 1;
    } else if (rest.starts_with(u"0x") || rest.starts_with(u"0X")) {
        base = 16;
        i += 2;
    }
    const std::u16string digits = s.substr(i);
    if (digits.empty())
        return std::nullopt;
    // Leading zeros are no digits that count; past ten significant digits no
    // number fits.
    const std::u16string alphabet = base == 16 ? u"0123456789abcdefABCDEF" : u"0123456789";
    if (digits.find_first_not_of(alphabet) != std::u16string::npos)
        return std::nullopt;
    std::size_t first = digits.find_first_not_of(u'0');
    const std::u16string significant = first == std::u16string::npos ? u"" : digits.substr(first);
    if (significant.size() > 10)
        return std::nullopt;
    std::string ascii(significant.begin(), significant.end());
    const long long value = ascii.empty() ? 0 : std::stoll(ascii, nullptr, static_cast<int>(base));
    long long result;
    if (base == 16) {
        if (value > 0xFFFFFFFFll)
            return std::nullopt;
        result = value >= 0x80000000ll ? value - 0x100000000ll : value;
    } else {
        result = value;
    }
    if (negative)
        result = -result;
    if (base == 10 && (result > 2147483647ll || result < -2147483648ll))
        return std::nullopt;
    if (result > 2147483647ll || result < -2147483648ll)
        return std::nullopt;
    return static_cast<int>(result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    const int def = static_cast<int>(static_cast<std::uint32_t>(data[0]) | data[1] << 8 |
                                     data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24);
    // Texts as typed: UTF-8 bytes, so that blanks, signs and digits are common.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 4,
                                           static_cast<qsizetype>(size - 4));
    const std::u16string units(reinterpret_cast<const char16_t *>(text.utf16()),
                               static_cast<std::size_t>(text.size()));
    const std::optional<int> expected = reference(units);
    FUZZ_CHECK(StrToIntDef(text, def) == expected.value_or(def), "StrToIntDef follows its rules");
    return 0;
}
