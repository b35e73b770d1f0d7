// StrToIntDef with the conversion rules of the program's number boxes.
#include "platform/Conversions.h"

#include <gtest/gtest.h>

namespace
{

struct Case {
    const char *text;
    int expected; // with -999 as the default
};

class StrToIntDefTable : public ::testing::TestWithParam<Case>
{
};

TEST_P(StrToIntDefTable, Converts)
{
    // The default of -999 is not the value of any text in the table, so a refused text cannot be
    // mistaken for a converted one.
    EXPECT_EQ(StrToIntDef(QString::fromLatin1(GetParam().text), -999), GetParam().expected)
        << '"' << GetParam().text << '"';
}

// One leading space is accepted, a trailing space or a leading tab is not. Decimal numbers must
// fit a signed int, but hex digits may fill all 32 bits: $FFFFFFFF gives -1, while 2147483648
// gives the default.
INSTANTIATE_TEST_SUITE_P(
    Conversions, StrToIntDefTable,
    ::testing::Values(
        Case{"", -999}, Case{" 12", 12}, Case{"+7", 7}, Case{"-1", -1}, Case{"255", 255},
        Case{"256", 256}, Case{"0", 0}, Case{"007", 7}, Case{"abc", -999}, Case{"12a", -999},
        Case{"12 ", -999}, Case{"1 2", -999}, Case{"\t12", -999}, Case{"$FF", 255},
        Case{"$ff", 255}, Case{"0x1f", 31}, Case{"0X1F", 31}, Case{"x10", 16}, Case{"X10", 16},
        Case{"-$10", -16}, Case{"0X", -999}, Case{"$", -999}, Case{"x", -999}, Case{"-", -999},
        Case{"+", -999}, Case{"$G", -999}, Case{"2147483647", 2147483647}, Case{"2147483648", -999},
        Case{"-2147483648", -2147483647 - 1}, Case{"-2147483649", -999},
        Case{"99999999999999999999", -999}, Case{"$FFFFFFFF", -1}, Case{"$7FFFFFFF", 2147483647},
        Case{"$100000000", -999}, Case{" - 5", -999}, Case{"--5", -999}, Case{"0x", -999}));

TEST(StrToIntDef, DefaultIsReturnedAsGiven)
{
    // A null string counts as no number, and the default comes back even where it is larger than a
    // byte.
    EXPECT_EQ(StrToIntDef(QString(), 300), 300);
    EXPECT_EQ(StrToIntDef(QStringLiteral("300x"), 0), 0);
}

} // namespace
