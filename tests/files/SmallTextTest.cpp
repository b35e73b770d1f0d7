// The lexer the parameter set and site file readers share: where lines begin
// and end, which are text, and how the first line names the format.

#include "controller/SmallText.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// One input with the lines it must be cut into, in order. PrintTo is a friend inside the struct so
// that gtest can find it and name the case on a failure.
struct Cut {
    const char *what;
    QByteArray bytes;
    std::vector<QString> texts; // "\x01" stands for a line that is no text
    bool cr;                    // the first line ended in CR
    friend void PrintTo(const Cut &c, std::ostream *os) { *os << c.what; }
};

class SmallTextCut : public ::testing::TestWithParam<Cut>
{
};

TEST_P(SmallTextCut, GivesEveryLineOnce)
{
    const Cut &c = GetParam();
    // Lines are pulled one at a time into the same object until next() returns false.
    SmallTextLines lines(c.bytes);
    SmallTextLines::Line line;
    std::vector<QString> texts;
    bool firstCr = false;
    while (lines.next(line)) {
        // texts holds the lines before this one, so numbers must run 1, 2, 3 without a gap, blank
        // and invalid lines included.
        EXPECT_EQ(line.number, int(texts.size()) + 1);
        if (line.number == 1)
            firstCr = line.cr;
        // A line that is no text still takes its place, so the lines after it keep their numbers.
        texts.push_back(line.valid ? line.text : QStringLiteral("\x01"));
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(firstCr, c.cr);
}

// Empty input still gives one empty line. The byte order mark is a literal of its own because
// "\xBFa" would be read as a single escape. The Nul case passes its length, 7, to keep the zero
// byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmallTextCut,
    ::testing::Values(Cut{"Empty", "", {""}, false}, Cut{"OneLine", "a", {"a"}, false},
                      Cut{"FinalLineEndStartsNoLine", "a\nb\n", {"a", "b"}, false},
                      Cut{"BlankLinesStay", "a\n\n\nb", {"a", "", "", "b"}, false},
                      Cut{"ByteOrderMarkSkipped",
                          "\xEF\xBB\xBF"
                          "a\n",
                          {"a"},
                          false},
                      Cut{"EveryCrBeforeTheEndGoes", "a\r\r\nb\r\n", {"a", "b"}, true},
                      Cut{"ACrInsideStays", "a\rb\n", {"a\rb"}, false},
                      Cut{"Nul", QByteArray("a\nb\0c\nd", 7), {"a", "\x01", "d"}, false},
                      Cut{"NotUtf8", "a\n\xC3\x28\n", {"a", "\x01"}, false},
                      Cut{"CyrillicAndBlanks", "\t Угол \n", {"\t Угол "}, false}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(SmallText, HeaderNamesTheFormatAndItsVersion)
{
    const QString header = QStringLiteral("MORVALIN-SITE 1"),
                  format = QStringLiteral("MORVALIN-SITE");
    QString version;
    EXPECT_EQ(CheckHeader(" MORVALIN-SITE 1\t", header, format, &version), SmallTextHeader::Ours);
    // The blanks before and after the number are not part of the version handed back.
    EXPECT_EQ(CheckHeader("MORVALIN-SITE  2 ", header, format, &version),
              SmallTextHeader::OtherVersion);
    EXPECT_EQ(version, "2");
    for (const char *missing :
         {"", "MORVALIN-SITE", "MORVALIN-SITE1", "morvalin-site 1", "MORVALIN-PARAMETERS 1"})
        EXPECT_EQ(CheckHeader(missing, header, format, nullptr), SmallTextHeader::Missing)
            << missing;
}

TEST(SmallText, BlanksAreSpacesAndTabsAndQuotesAreCutShort)
{
    EXPECT_EQ(TrimmedBlanks(u" \t a b \t"), "a b");
    // A no-break space and a line end are not blanks here and must stay.
    EXPECT_EQ(TrimmedBlanks(u"\u00a0a\n"), "\u00a0a\n");
    EXPECT_EQ(Shortened("abcdef", 6), "abcdef");
    // The limit counts the letters kept; the ellipsis comes on top.
    EXPECT_EQ(Shortened("abcdefg", 6), "abcdef…");
}

} // namespace
