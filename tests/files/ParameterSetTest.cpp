// Parameter set files: what the reader takes and refuses (and where it says the
// fault is), what the writer writes, the conversion from the rows' texts, and
// the comparison that the review shows.

#include "controller/ParameterSet.h"
#include "texts/FileTexts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <map>

#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Kind = ParameterSetError::Kind;
using Values = std::map<int, int>;

// Rows that hold no value are left out of the map, so comparing two maps checks which rows are
// present as well as their numbers. The condition asks whether the optional is set, not whether
// its number is nonzero: a row read as 00=0 gives the entry {0, 0}.
Values valuesOf(const ParameterSet &set)
{
    Values v;
    for (int row = 0; row < kRowCount; ++row)
        if (set.values[row])
            v[row] = *set.values[row];
    return v;
}

// The inverse of valuesOf: rows not named stay without a value. Nothing is checked here, so
// callers must keep rows within 0 to kRowCount - 1 and values within 0 to 255; the cast would turn
// 256 into 0.
ParameterSet setOf(const Values &values)
{
    ParameterSet set;
    for (const auto &[row, value] : values)
        set.values[row] = static_cast<std::uint8_t>(value);
    return set;
}

const QByteArray kHeader = QByteArray(kParameterSetHeader) + "\n";

// --- files that are read ---

struct ValidFile {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores, as googletest demands.
    const char *name;
    QByteArray text;
    // The complete expected result: a row that the reader returns but that is not listed here
    // fails the case too.
    Values values;
};

// Shown by its name in test listings, not as bytes.
void PrintTo(const ValidFile &c, std::ostream *os)
{
    *os << c.name;
}

class ValidFiles : public ::testing::TestWithParam<ValidFile>
{
};

TEST_P(ValidFiles, AreReadWithExactlyTheirRows)
{
    // The second argument is the name that error messages give to the text; the content comes
    // wholly from the bytes.
    const ParameterSetResult r = parseParameterSet(GetParam().text, "set.mvp");
    // Has to be an ASSERT, since the next line dereferences r.set, which a refused text leaves
    // empty.
    ASSERT_TRUE(r.ok()) << ParameterSetErrorText(r.error).toStdString();
    EXPECT_EQ(valuesOf(*r.set), GetParam().values);
}

// Each case is one liberty that the reader must allow. WindowsLineEnds chops the newline off
// kHeader so that the header line, too, ends in \r\n. In CommentsAndBlankLinesAnywhere the last
// line looks like a row but starts with #, so row 4 must stay absent. LimitsAndLeadingZeros fixes
// that 007 is decimal 7 and that a row given as 0 is present, not missing.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidFiles,
    ::testing::Values(
        ValidFile{"HeaderOnly", kHeader, {}},
        ValidFile{"HeaderWithoutNewline", kParameterSetHeader, {}},
        ValidFile{"OneRow", kHeader + "05=6\n", {{5, 6}}},
        ValidFile{"LastLineWithoutNewline", kHeader + "00=116\n18=99", {{0, 116}, {18, 99}}},
        ValidFile{"WindowsLineEnds",
                  kHeader.chopped(1) + "\r\n00=1\r\n# c\r\n01=2\r\n",
                  {{0, 1}, {1, 2}}},
        ValidFile{"ByteOrderMark", "\xEF\xBB\xBF" + kHeader + "00=1\n", {{0, 1}}},
        ValidFile{
            "BlanksAroundKeyAndValue", kHeader + "  07 =\t65 \n\t08= 175\n", {{7, 65}, {8, 175}}},
        ValidFile{"RowsInAnyOrder", kHeader + "15=140\n00=116\n", {{0, 116}, {15, 140}}},
        ValidFile{"CommentsAndBlankLinesAnywhere",
                  kHeader + "\n# Угол\n   # indented comment\n03=117\n\n# 04 = 1\n",
                  {{3, 117}}},
        ValidFile{"LimitsAndLeadingZeros",
                  kHeader + "00=0\n01=255\n02=007\n03=000\n",
                  {{0, 0}, {1, 255}, {2, 7}, {3, 0}}},
        ValidFile{"GateRows", kHeader + "16=150\n17=110\n18=5\n", {{16, 150}, {17, 110}, {18, 5}}},
        ValidFile{
            "HeaderWithTrailingBlanks", QByteArray(kParameterSetHeader) + "  \n00=1\n", {{0, 1}}}),
    [](const auto &info) { return std::string(info.param.name); });

// --- files that are refused, each at its line ---

struct InvalidFile {
    const char *name;
    QByteArray text;
    Kind kind;
    // Counted from 1, with the header, comments and blank lines included; 0 stands for a fault of
    // the file as a whole, which has no line to name.
    int line;
    // An empty string is not the same as nullptr here: it demands that the message show a pair of
    // quotes with nothing between them, as for the row "00=".
    const char *quoted; // what the message must quote, or nullptr
};

// Shown by its name in test listings, not as bytes.
void PrintTo(const InvalidFile &c, std::ostream *os)
{
    *os << c.name;
}

class InvalidFiles : public ::testing::TestWithParam<InvalidFile>
{
};

TEST_P(InvalidFiles, AreRefusedWholeNamingFileLineAndFault)
{
    const InvalidFile &f = GetParam();
    // The blank in the path is deliberate test data: the message must quote the whole path, so
    // that its end can still be told.
    const ParameterSetResult r = parseParameterSet(f.text, "/home/t/site 3.mvp");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.kind, f.kind);
    EXPECT_EQ(r.error.line, f.line);
    const QString message = ParameterSetErrorText(r.error);
    EXPECT_TRUE(message.startsWith(QStringLiteral("File \"/home/t/site 3.mvp\"")))
        << message.toStdString();
    // For a fault without a line, such as TooLarge, only the start of the message and the kind are
    // checked.
    if (f.line > 0) {
        EXPECT_TRUE(message.contains(QStringLiteral(", line %1: ").arg(f.line)))
            << message.toStdString();
    }
    // Tests the pointer, not the text, so EmptyValue with its "" is checked as well. fromUtf8 is
    // needed for the case that quotes a Cyrillic key.
    if (f.quoted) {
        EXPECT_TRUE(message.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(f.quoted))))
            << message.toStdString();
    }
}

// One byte over the limit: the header, then kParameterSetMaxBytes - header - 5 filler bytes, then
// the 6 bytes of "\n00=1\n", which makes kParameterSetMaxBytes + 1. The filler is a comment and
// the row is valid, so size is the only reason to refuse it.
const QByteArray kTooLong =
    kHeader + QByteArray(kParameterSetMaxBytes - kHeader.size() - 5, '#') + "\n00=1\n";

INSTANTIATE_TEST_SUITE_P(
    Table, InvalidFiles,
    ::testing::Values(
        InvalidFile{"Empty", "", Kind::MissingHeader, 1, nullptr},
        InvalidFile{"NoHeader", "00=116\n", Kind::MissingHeader, 1, nullptr},
        InvalidFile{"CommentBeforeHeader", "# x\n" + kHeader, Kind::MissingHeader, 1, nullptr},
        InvalidFile{"HeaderInOtherCase", "morvalin-parameters 1\n", Kind::MissingHeader, 1,
                    nullptr},
        InvalidFile{"OtherVersion", "MORVALIN-PARAMETERS 2\n00=1\n", Kind::UnknownVersion, 1, "2"},
        InvalidFile{"UnknownRow19", kHeader + "00=1\n19=5\n", Kind::UnknownRow, 3, "19"},
        InvalidFile{"OneDigitKey", kHeader + "5=5\n", Kind::UnknownRow, 2, "5"},
        InvalidFile{"ThreeDigitKey", kHeader + "005=5\n", Kind::UnknownRow, 2, "005"},
        InvalidFile{"CaptionAsKey", kHeader + "Угол=5\n", Kind::UnknownRow, 2, "Угол"},
        InvalidFile{"DuplicateRow", kHeader + "04=1\n\n05=2\n04=1\n", Kind::DuplicateRow, 5,
                    nullptr},
        InvalidFile{"Value256", kHeader + "00=256\n", Kind::BadValue, 2, "256"},
        InvalidFile{"NegativeValue", kHeader + "00=-1\n", Kind::BadValue, 2, "-1"},
        InvalidFile{"SignedValue", kHeader + "00=+5\n", Kind::BadValue, 2, "+5"},
        InvalidFile{"HexValue", kHeader + "00=$FF\n", Kind::BadValue, 2, "$FF"},
        InvalidFile{"FractionValue", kHeader + "00=1.0\n", Kind::BadValue, 2, "1.0"},
        InvalidFile{"EmptyValue", kHeader + "00=\n", Kind::BadValue, 2, ""},
        InvalidFile{"TwoValues", kHeader + "00=1 2\n", Kind::BadValue, 2, "1 2"},
        InvalidFile{"FourDigits", kHeader + "00=0255\n", Kind::BadValue, 2, "0255"},
        InvalidFile{"TrailingComment", kHeader + "00=116 # std\n", Kind::BadValue, 2, nullptr},
        InvalidFile{"NoEquals", kHeader + "01=0\n00 116\n", Kind::NotARow, 3, "00 116"},
        InvalidFile{"NoKey", kHeader + "=116\n", Kind::NotARow, 2, nullptr},
        InvalidFile{"BadUtf8", kHeader + "00=1\n# \xC3\x28\n", Kind::NotText, 3, nullptr},
        InvalidFile{"Nul", kHeader + QByteArray("00=1\0", 5) + "\n", Kind::NotText, 2, nullptr},
        InvalidFile{"Utf16", QByteArray("\xFF\xFEM\0O\0", 6), Kind::NotText, 1, nullptr},
        InvalidFile{"OverLong", kTooLong, Kind::TooLarge, 0, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// The counterpart of kTooLong with one filler byte less: header + (limit - header - 6) + 6 is
// exactly the limit, which must still be accepted. Together the two catch a comparison that is off
// by one.
TEST(ParameterSetFile, AFileJustWithinTheLimitIsRead)
{
    const QByteArray text =
        kHeader + QByteArray(kParameterSetMaxBytes - kHeader.size() - 6, '#') + "\n00=1\n";
    // Guards the arithmetic above, so that a changed header or filler cannot quietly move the text
    // away from the limit.
    ASSERT_EQ(text.size(), kParameterSetMaxBytes);
    EXPECT_TRUE(parseParameterSet(text, "big.mvp").ok());
}

TEST(ParameterSetFile, ADuplicateNamesWhereTheRowWasGivenFirst)
{
    const auto r = parseParameterSet(kHeader + "# a\n04=1\n04=2\n", "d.mvp");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(ParameterSetErrorText(r.error),
              QStringLiteral("File \"d.mvp\", line 4: parameter 04 was already given on line 3"));
}

// --- what the writer writes ---

struct RoundTrip {
    const char *name;
    // Given to every row alike, so it must fit a byte; the two ends of that range are used.
    int value;
};

// Shown by its name in test listings, not as bytes.
void PrintTo(const RoundTrip &c, std::ostream *os)
{
    *os << c.name;
}

class EveryRowAt : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(EveryRowAt, SurvivesAFileRoundTrip)
{
    QTemporaryDir dir;
    ParameterSet set;
    // Fills the gate rows as well as the main ones, without regard to the rows' ranges: saving and
    // loading must not refuse a value because it lies outside its range.
    for (auto &v : set.values)
        v = static_cast<std::uint8_t>(GetParam().value);
    // The milliseconds are part of the check: a writer or reader that dropped the .123 would make
    // the sets unequal below.
    set.time = QDateTime::fromString("2026-12-16T02:20:55.123Z", Qt::ISODateWithMs);
    set.port = "COM1";
    set.device = "/dev/ttyUSB0";
    set.operation = ParameterOperation::Write;
    set.program = "Morvalin 1.03";
    const QString path = dir.filePath("all.mvp");
    // The result is an optional error, so no value means that the save succeeded.
    ASSERT_FALSE(saveParameterSetFile(path, set).has_value());
    const ParameterSetResult back = loadParameterSetFile(path);
    ASSERT_TRUE(back.ok()) << ParameterSetErrorText(back.error).toStdString();
    // Compares the whole sets. The time, port, device, operation and program are written as
    // comment lines, so the reader must take these back from comments for the sets to match.
    EXPECT_EQ(*back.set, set);
    EXPECT_EQ(back.set->count(), kRowCount);
}

INSTANTIATE_TEST_SUITE_P(Values, EveryRowAt,
                         ::testing::Values(RoundTrip{"Zero", 0}, RoundTrip{"Max", 255}),
                         [](const auto &info) { return std::string(info.param.name); });

// The rows are named out of order in the set but must come out as 00, 06, 16. Device and program
// are not set and get no line at all. Row 06 keeps its label with the high end first, and row 16,
// which has no range, ends after its caption.
TEST(ParameterSetFile, IsWrittenReadablyInRowOrderWithCaptionsAndRanges)
{
    ParameterSet set = setOf({{16, 150}, {0, 116}, {6, 249}});
    set.time = QDateTime::fromString("2026-12-16T02:20:55.123Z", Qt::ISODateWithMs);
    set.port = "COM2";
    set.operation = ParameterOperation::Read;
    EXPECT_EQ(QString::fromUtf8(formatParameterSet(set)),
              QStringLiteral("MORVALIN-PARAMETERS 1\n"
                             "# Time: 2026-12-16T02:20:55.123Z\n"
                             "# Port: COM2\n"
                             "# Operation: read\n"
                             "# 00  Угол инициализации  [ 90....150 ]\n"
                             "00=116\n"
                             "# 06  Угол срабатывания муфты (-)  [ 253...241 ]\n"
                             "06=249\n"
                             "# 16  Угол перехода бол/мал скорость (+) при возврате  "
                             "(для калитки)\n"
                             "16=150\n"));
}

// Port and device are written as comment lines, so a raw line break inside one would end the
// comment and make "05=7" a row. The writer must replace the break: the port reads back with a ?
// in its place, and row 0 stays the only row. For the device, the absence of row 6 is what shows
// it.
TEST(ParameterSetFile, AFieldFromOutsideCannotStartALineOfItsOwn)
{
    ParameterSet set = setOf({{0, 1}});
    set.port = "COM1\n05=7";
    set.device = "/dev/x\r\n06=9";
    const auto back = parseParameterSet(formatParameterSet(set), "f.mvp");
    ASSERT_TRUE(back.ok()) << ParameterSetErrorText(back.error).toStdString();
    EXPECT_EQ(valuesOf(*back.set), (Values{{0, 1}}));
    EXPECT_EQ(back.set->port, "COM1?05=7");
}

// A line such as "# Port:" counts as a field only above the first row. Further down it is an
// ordinary comment, so COM9 neither replaces COM1 nor causes a refusal.
TEST(ParameterSetFile, FieldsAfterTheFirstRowAreOnlyComments)
{
    const auto r = parseParameterSet(kHeader + "# Port: COM1\n00=1\n# Port: COM9\n", "f.mvp");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.set->port, "COM1");
}

TEST(ParameterSetFile, LoadRefusesWhatIsNotAReadableFile)
{
    QTemporaryDir dir;
    const auto missing = loadParameterSetFile(dir.filePath("none.mvp"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error.kind, Kind::CannotRead);
    EXPECT_TRUE(ParameterSetErrorText(missing.error).contains(dir.filePath("none.mvp")));
    // The temporary folder itself: it exists, but opening it as a set must fail like a missing
    // file and not give an empty set.
    EXPECT_EQ(loadParameterSetFile(dir.path()).error.kind, Kind::CannotRead);

    // A file that grows without end is never read whole: a device is no set file.
    const auto endless = loadParameterSetFile("/dev/zero", "zero");
    ASSERT_FALSE(endless.ok());
    EXPECT_EQ(endless.error.kind, Kind::NotAFile);
}

// The path runs through a regular file as if it were a folder, so nothing can be created there.
// Unlike a folder without write permission, this also fails when the tests run as root.
TEST(ParameterSetFile, SaveIntoNoFolderFailsAndSaysWhere)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString path = dir.filePath("plain/set.mvp");
    const auto error = saveParameterSetFile(path, standardParameterSet());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, Kind::CannotWrite);
    EXPECT_TRUE(ParameterSetErrorText(*error).startsWith(QStringLiteral("File \"%1\": ").arg(path)))
        << ParameterSetErrorText(*error).toStdString();
}

TEST(ParameterSetFile, SaveReplacesAnOlderFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.mvp");
    ASSERT_FALSE(saveParameterSetFile(path, standardParameterSet()).has_value());
    // The second set holds row 3 alone, where the first held all the main rows. Any row left over
    // from the first would show in the next check.
    ASSERT_FALSE(saveParameterSetFile(path, setOf({{3, 1}})).has_value());
    EXPECT_EQ(valuesOf(*loadParameterSetFile(path).set), (Values{{3, 1}}));
    // Hidden files are listed too, so that a temporary file left beside the target by a successful
    // save would be found whatever its name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"s.mvp"});
}

// --- the rows' texts as a set ---

struct EditTexts {
    const char *name;
    // Rows not listed keep an empty text, which means "no value" and not zero.
    std::map<int, const char *> texts;
    Values values;  // when accepted
    int refusedRow; // -1: accepted
};

// Shown by its name in test listings, not as bytes.
void PrintTo(const EditTexts &c, std::ostream *os)
{
    *os << c.name;
}

class FromEditTexts : public ::testing::TestWithParam<EditTexts>
{
};

TEST_P(FromEditTexts, ConvertLikeAWriteAndLeaveEmptyRowsOut)
{
    // All the texts start out empty, so a case needs to name only the rows it is about.
    std::array<QString, kRowCount> texts;
    for (const auto &[row, text] : GetParam().texts)
        texts[row] = QString::fromUtf8(text);
    const ParameterSetResult r = parameterSetFromTexts(texts);
    if (GetParam().refusedRow < 0) {
        ASSERT_TRUE(r.ok()) << ParameterSetErrorText(r.error).toStdString();
        EXPECT_EQ(valuesOf(*r.set), GetParam().values);
        return;
    }
    // A refusal is reported by row, not by line, and the message names the row by its caption.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.kind, Kind::InvalidEdit);
    EXPECT_EQ(r.error.row, GetParam().refusedRow);
    EXPECT_EQ(ParameterSetErrorText(r.error),
              QStringLiteral("Недопустимое значение параметра '%1'!")
                  .arg(QString::fromUtf8(kParameterRows[GetParam().refusedRow].caption)));
}

// ConversionForms lists what an edit field may hold although a file may not: "$FF" is 255 here but
// a BadValue in a file. An empty text leaves its row out, yet a single blank is refused, as
// OnlyBlanks shows. In FirstBadRowIsNamed both 17 and 2 are bad, and the lowest row is the one
// reported.
INSTANTIATE_TEST_SUITE_P(
    Table, FromEditTexts,
    ::testing::Values(EditTexts{"AllEmpty", {}, {}, -1},
                      EditTexts{"Plain", {{0, "116"}, {18, "5"}}, {{0, 116}, {18, 5}}, -1},
                      EditTexts{"Limits", {{1, "0"}, {2, "255"}}, {{1, 0}, {2, 255}}, -1},
                      EditTexts{"ConversionForms",
                                {{3, " 7"}, {4, "$FF"}, {5, "0x10"}, {6, "-0"}},
                                {{3, 7}, {4, 255}, {5, 16}, {6, 0}},
                                -1},
                      EditTexts{"TooLarge", {{0, "1"}, {9, "256"}}, {}, 9},
                      EditTexts{"Negative", {{11, "-1"}}, {}, 11},
                      EditTexts{"Letters", {{3, "abc"}}, {}, 3},
                      EditTexts{"OnlyBlanks", {{13, " "}}, {}, 13},
                      EditTexts{"FirstBadRowIsNamed", {{17, "x"}, {2, "999"}}, {}, 2},
                      EditTexts{"GateRow", {{16, "12a"}}, {}, 16}),
    [](const auto &info) { return std::string(info.param.name); });

// Row 0 is good and row 7 is too large. The good row must not survive as a partial set, so a
// caller that goes on after a refusal has nothing to write to a file.
TEST(ParameterSetFile, ARefusedSetLeavesNothingToSave)
{
    std::array<QString, kRowCount> texts;
    texts[0] = "116";
    texts[7] = "300";
    const auto r = parameterSetFromTexts(texts);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.set.has_value());
}

// --- arguments of the shell tool ---

TEST(ParameterArguments, TakeRowsAndNameTheBadArgumentByPosition)
{
    // Arguments follow the form of a file's rows, blanks around the key and the value included,
    // but need no header.
    const auto good = parseParameterArguments({"00=116", "18=5", " 07 = 65"});
    ASSERT_TRUE(good.ok()) << ParameterSetErrorText(good.error).toStdString();
    EXPECT_EQ(valuesOf(*good.set), (Values{{0, 116}, {7, 65}, {18, 5}}));

    struct Case {
        QStringList args;
        Kind kind;
        // Counted from 1 and reported in error.line, the field that holds the line number for a
        // file.
        int position;
    };
    for (const Case &c :
         {Case{{"00=1", "19=5"}, Kind::UnknownRow, 2}, Case{{"00=256"}, Kind::BadValue, 1},
          Case{{"00=1", "01=2", "00=3"}, Kind::DuplicateRow, 3},
          Case{{"--port"}, Kind::NotARow, 1}}) {
        const auto r = parseParameterArguments(c.args);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error.kind, c.kind);
        EXPECT_EQ(r.error.line, c.position);
        // The position is turned back into an index, so the message must quote the very argument
        // it counts: for position 3 that is args[2], "00=3".
        EXPECT_TRUE(ParameterSetErrorText(r.error).startsWith(
            QStringLiteral("Argument %1 (\"%2\"): ").arg(c.position).arg(c.args[c.position - 1])))
            << ParameterSetErrorText(r.error).toStdString();
    }
    // The place of the first entry is worded as an argument here, where the same fault in a file
    // names a line.
    EXPECT_TRUE(ParameterSetErrorText(parseParameterArguments({"00=1", "01=2", "00=3"}).error)
                    .endsWith(QStringLiteral("parameter 00 was already given in argument 1")));
}

// --- range labels and the comparison ---

// The ranges are data beside their labels: each label shows its range's numbers.
TEST(RangeLabels, ShowTheRangesLowestFirstOrNot)
{
    // Indexed by row, each pair low end first, whichever way round the label prints it. Equal
    // ends, as in {240, 240}, mean that one value only is in range.
    const std::pair<int, int> expected[kMainRowCount] = {
        {90, 150},  {0, 0},    {240, 240}, {110, 119}, {121, 130}, {3, 12},
        {241, 253}, {60, 110}, {130, 180}, {140, 210}, {170, 250}, {1, 250},
        {120, 120}, {0, 3},    {100, 119}, {121, 140}};
    for (int row = 0; row < kMainRowCount; ++row) {
        const auto range = rowRange(row);
        // An ASSERT, because the comparison below and the second loop both dereference the range
        // without asking again.
        ASSERT_TRUE(range.has_value()) << row;
        EXPECT_EQ(std::make_pair(range->low, range->high), expected[row]) << "row " << row;
    }
    // Extracts the numbers from each label and holds them against the range, so that a change to
    // one without the other fails. Row 6 is labelled 253...241: the digits give 253 and 241, and
    // sorting makes them 241 and 253, the order of low and high. A range with equal ends must show
    // its number just once.
    for (int row = 0; row < kMainRowCount; ++row) {
        static const QRegularExpression number(QStringLiteral("\\d+"));
        QList<int> shown;
        for (const auto &m : number.globalMatch(QString::fromUtf8(kParameterRows[row].rangeLabel)))
            shown << m.captured().toInt();
        const RowRange range = *rowRange(row);
        const QList<int> expected =
            range.low == range.high ? QList<int>{range.low} : QList<int>{range.low, range.high};
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected) << "row " << row;
    }
    // The gate rows have no range, and a row number outside the table gives no range either
    // instead of an invalid access.
    for (int row = kMainRowCount; row < kRowCount; ++row)
        EXPECT_FALSE(rowRange(row).has_value()) << row;
    EXPECT_FALSE(rowRange(-1).has_value());
    EXPECT_FALSE(rowRange(kRowCount).has_value());
}

// Also shows that each standard value lies within its own range, since otherwise warnings would
// not be 0.
TEST(Comparison, StandardValuesAgainstThemselvesDifferNowhereAndWarnNowhere)
{
    const ParameterComparison c =
        compareParameterSets(standardParameterSet(), standardParameterSet());
    EXPECT_EQ(c.compared, kMainRowCount);
    EXPECT_EQ(c.differing, 0);
    EXPECT_EQ(c.warnings, 0);
}

struct CompareRow {
    const char *name;
    int row;
    // The text as it stands in an edit field, so it may be empty or no number at all.
    const char *current;
    int other; // -1: the other set lacks the row
    bool differs;
    // Concerns the other set's value, not the current text: with 116 in the edit and 89 in the
    // other set, row 0 warns because 89 is below 90.
    bool outOfRange;
};

// Shown by its name in test listings, not as bytes.
void PrintTo(const CompareRow &c, std::ostream *os)
{
    *os << c.name;
}

class ComparedRow : public ::testing::TestWithParam<CompareRow>
{
};

// One row is filled in and the rest are empty on both sides, so each total can be only 0 or 1 and
// must agree with that row's own flags.
TEST_P(ComparedRow, DiffersByTheWriteConversionAndWarnsOutsideItsRange)
{
    const CompareRow &p = GetParam();
    std::array<QString, kRowCount> texts;
    texts[p.row] = QString::fromUtf8(p.current);
    const ParameterSet other = p.other < 0 ? ParameterSet{} : setOf({{p.row, p.other}});
    const ParameterComparison c = compareParameterTexts(texts, other);
    const RowComparison &r = c.rows[p.row];
    EXPECT_EQ(r.row, p.row);
    EXPECT_EQ(r.current, QString::fromUtf8(p.current));
    EXPECT_EQ(r.other.has_value(), p.other >= 0);
    EXPECT_EQ(r.differs, p.differs);
    EXPECT_EQ(r.outOfRange, p.outOfRange);
    // A row counts as compared when the other set has it, even if the edit is empty or invalid.
    EXPECT_EQ(c.compared, p.other >= 0 ? 1 : 0);
    EXPECT_EQ(c.differing, p.differs ? 1 : 0);
    EXPECT_EQ(c.warnings, p.outOfRange ? 1 : 0);
}

// "0116" and "$F0" equal 116 and 240 because numbers are compared, not texts. An empty or invalid
// edit differs from any value, but a row absent from the other set neither differs nor warns. Both
// ends belong to the range: 90 and 150 pass, 89 and 151 warn. Differing and warning are
// independent, as 200 against 200 shows. Row 17 has no range, so not even 255 warns.
INSTANTIATE_TEST_SUITE_P(
    Table, ComparedRow,
    ::testing::Values(CompareRow{"Same", 0, "116", 116, false, false},
                      CompareRow{"SameByConversion", 0, "0116", 116, false, false},
                      CompareRow{"SameHex", 2, "$F0", 240, false, false},
                      CompareRow{"Different", 0, "116", 120, true, false},
                      CompareRow{"EmptyEdit", 0, "", 116, true, false},
                      CompareRow{"InvalidEdit", 0, "abc", 116, true, false},
                      CompareRow{"AbsentFromOther", 0, "116", -1, false, false},
                      CompareRow{"BelowRange", 0, "116", 89, true, true},
                      CompareRow{"AtLowEnd", 0, "116", 90, true, false},
                      CompareRow{"AtHighEnd", 0, "116", 150, true, false},
                      CompareRow{"AboveRange", 0, "116", 151, true, true},
                      CompareRow{"SameButOutOfRangeStillWarns", 0, "200", 200, false, true},
                      CompareRow{"HighToLowInside", 6, "249", 241, true, false},
                      CompareRow{"HighToLowOutside", 6, "249", 254, true, true},
                      CompareRow{"HighToLowRow14Inside", 14, "100", 119, true, false},
                      CompareRow{"HighToLowRow14Outside", 14, "100", 120, true, true},
                      CompareRow{"SingleValueRange", 1, "0", 1, true, true},
                      CompareRow{"GateRowNeverWarns", 17, "", 255, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Comparison, CountsAndSummarises)
{
    ParameterSet other = standardParameterSet();
    other.values[0] = 200; // outside [ 90....150 ]
    other.values[5] = 7;
    other.values[13] = 2;
    other.values[18] = 9;
    const ParameterComparison c = compareParameterSets(standardParameterSet(), other);
    // The 16 main rows plus row 18, which the standard set lacks and which therefore also counts
    // as differing, beside rows 0, 5 and 13. Only the 200 warns: 7 lies in 3 to 12, 2 lies in 0 to
    // 3, and row 18 has no range.
    EXPECT_EQ(c.compared, 17);
    EXPECT_EQ(c.differing, 4);
    EXPECT_EQ(c.warnings, 1);

    ParameterSet one = setOf({{3, 1}});
    EXPECT_EQ(compareParameterSets(one, one).differing, 0);
    EXPECT_EQ(compareParameterSets(one, one).compared, 1);
    // A row that only the second set has is compared and differs; an absent value is not taken as
    // equal to anything.
    EXPECT_EQ(compareParameterSets({}, one).differing, 1);
    EXPECT_EQ(compareParameterSets({}, one).compared, 1);
}

TEST(StandardSet, HoldsTheMainRowsOnly)
{
    const ParameterSet set = standardParameterSet();
    EXPECT_EQ(set.count(), kMainRowCount);
    EXPECT_EQ(valuesOf(set).at(0), 116);
    EXPECT_EQ(valuesOf(set).at(15), 140);
    // The gate rows must be absent, not zero: a zero would be written to a file as a real value
    // and compared as one.
    for (int row = kMainRowCount; row < kRowCount; ++row)
        EXPECT_FALSE(set.values[row].has_value());
}

} // namespace
