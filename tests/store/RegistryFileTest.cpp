// The registry file's text format: what is written, what is read back, what is
// refused (with file and line), and how the file is replaced.

#include "StoreFiles.h"
#include "TestEnv.h"
#include "texts/StoreTexts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <sys/stat.h>

namespace
{

using namespace regtype;

// Builds small registry trees in memory and runs them through the text writer and parser, then
// through the load and save of a file on disk. The writing tests compare exact bytes, and the
// round trip parses those bytes and writes them a second time. The reading tests start from
// hand-made text, and a table of broken texts checks the problem code and line number carried by
// the exception. The last group works in a temporary folder of its own and looks at modes,
// leftover files and the size limit. The tests share constants and helper functions but no
// changing state, so their order does not matter.
RegValue text(const QString &name, const QString &value)
{
    return RegValue{name, REG_SZ, regTextData(value)};
}

RegValue raw(const QString &name, std::uint32_t type, const QByteArray &data)
{
    return RegValue{name, type, data};
}

RegValue dword(const QString &name, std::uint32_t n)
{
    QByteArray data(4, '\0');
    // Lowest byte first, the order the dword form expects: 17 becomes 11 00 00 00, and 0xFFFFFF91
    // becomes 91 ff ff ff, which the writer shows as dword:ffffff91.
    for (int b = 0; b < 4; ++b)
        data[b] = static_cast<char>((n >> (8 * b)) & 0xFF);
    return RegValue{name, REG_DWORD, data};
}

// Byte i holds i modulo 256, so a lost, doubled or swapped byte in a long hex list shows up. Past
// 255 the pattern starts again: byte 256 of counting(300) is 00.
QByteArray counting(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>(i);
    return data;
}

RegistryTree treeOf(std::vector<RegKey> keys)
{
    return RegistryTree::fromKeys(std::move(keys));
}

// ---- writing: the exact text a technician sees ------------------------------

TEST(RegistryText, WritesTheExportFormat)
{
    // Covers a key without values, which still gets its own line, and a value with an empty name,
    // which is written as @. 9600.0 is the double 0x40C2C00000000000, so its bytes in memory order
    // are 00 00 00 00 00 c0 c2 40.
    const RegistryTree tree = treeOf({
        {kMorvalinKey, {}},
        {kComSettingsKey, {text("Port", "COM2")}},
        {kDcbKey,
         {raw("BaudRate", REG_BINARY, doubleBytes(9600.0)), dword("XonLim", 17),
          dword("XonChar", 0xFFFFFF91u), text("", "C:\\dir \"quoted\"")}},
    });
    // The blank line closes a key's block rather than separating two blocks, so it also follows
    // the last key and the text ends in two newlines.
    EXPECT_EQ(writeRegistryText(tree),
              QByteArray("REGEDIT4\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software\\Morvalin]\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software\\Morvalin\\ComSettings]\n"
                         "\"Port\"=\"COM2\"\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software\\Morvalin\\DCB]\n"
                         "\"BaudRate\"=hex:00,00,00,00,00,c0,c2,40\n"
                         "\"XonLim\"=dword:00000011\n"
                         "\"XonChar\"=dword:ffffff91\n"
                         "@=\"C:\\\\dir \\\"quoted\\\"\"\n"
                         "\n"));
}

TEST(RegistryText, LongHexListsWrapLikeRegedit)
{
    // The name takes part in the width. "Blob"=hex: is 11 characters, and 22 bytes at three
    // characters plus the backslash bring the first line to 78. A continuation line has two
    // spaces, 25 bytes and the backslash, which is 78 again.
    const RegistryTree tree = treeOf({{kDcbKey, {raw("Blob", REG_BINARY, counting(100))}}});
    const QList<QByteArray> lines = writeRegistryText(tree).split('\n');
    // REGEDIT4, blank, [key], then the value's lines.
    const QList<QByteArray> value = lines.mid(3, 5);
    EXPECT_EQ(value[0],
              "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\");
    EXPECT_EQ(value[1],
              "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\\");
    // 22 bytes on the first line and 25 on each of the next three make 97, so the fifth line
    // starts at byte 97, which is 0x61, and holds the last three without a backslash.
    EXPECT_EQ(value[4], "  61,62,63");
    for (const QByteArray &line : lines)
        EXPECT_LE(line.size(), 80) << line.constData();
}

// Values the string or dword form cannot show exactly fall back to hex, so the
// bytes survive.
TEST(RegistryText, ValuesWithoutAnExactTextFormBecomeHex)
{
    // The quoted form stands for valid UTF-8 without line breaks and with one NUL, at its end; the
    // dword form stands for exactly four bytes. Data that breaks such a rule keeps its type number
    // in the parentheses, in hex, so type 11 appears as hex(b). Literals passed without a length,
    // such as "COM1", give a QByteArray without the closing NUL; those with a NUL inside need the
    // explicit length.
    struct Case {
        RegValue value;
        const char *line;
    } cases[] = {
        {raw("NoNul", REG_SZ, "COM1"), "\"NoNul\"=hex(1):43,4f,4d,31"},
        {raw("Empty", REG_SZ, ""), "\"Empty\"=hex(1):"},
        {raw("InnerNul", REG_SZ, QByteArray("A\0B\0", 4)), "\"InnerNul\"=hex(1):41,00,42,00"},
        {raw("Break", REG_SZ, QByteArray("a\nb\0", 4)), "\"Break\"=hex(1):61,0a,62,00"},
        {raw("Latin1", REG_SZ, QByteArray("\xE9\0", 2)), "\"Latin1\"=hex(1):e9,00"},
        {raw("Short", REG_DWORD, QByteArray("\x11\x00", 2)), "\"Short\"=hex(4):11,00"},
        {raw("Expand", REG_EXPAND_SZ, QByteArray("%T%\0", 4)), "\"Expand\"=hex(2):25,54,25,00"},
        {raw("Qword", 11, QByteArray(8, '\x01')), "\"Qword\"=hex(b):01,01,01,01,01,01,01,01"},
        {raw("None", REG_NONE, ""), "\"None\"=hex(0):"},
    };
    for (const Case &c : cases) {
        const QByteArray out = writeRegistryText(treeOf({{kDcbKey, {c.value}}}));
        // The newline is part of the search, so the line has to end where the case says. Without
        // it "Empty"=hex(1): would also match a line that goes on with bytes.
        EXPECT_TRUE(out.contains(QByteArray(c.line) + '\n')) << c.line << "\n" << out.constData();
    }
}

TEST(RegistryText, ParsingTheWrittenTextGivesTheSameTree)
{
    // Holds a backslash before a letter, plain quotes, a backslash directly before a quote, and a
    // backslash at the very end. The last one is written as two backslashes followed by the
    // closing quote, which the parser must not take for an escaped quote.
    const QString escaped = QStringLiteral("back\\slash \"q\" \\\" end\\");
    // Collects the forms that are easy to lose on the way: the default value, an empty string
    // beside a REG_SZ of no bytes at all, Cyrillic names and text, lists of many lines, and a name
    // of 200 characters that is wider than a whole line. The last key has a closing bracket inside
    // its path, so the parser cannot end the path at the first one.
    const RegistryTree tree = treeOf({
        {QStringLiteral("HKEY_CURRENT_USER\\Software"), {}},
        {kMorvalinKey, {text("", "default"), text(escaped, escaped)}},
        {kComSettingsKey, {text("Port", "COM2"), text("Empty", ""), text("Порт", "Значение")}},
        {kDcbKey,
         {raw("BaudRate", REG_BINARY, doubleBytes(9600.0)), dword("XonChar", 0xFFFFFF80u),
          dword("Zero", 0), raw("Long", REG_BINARY, counting(1000)), raw("Nothing", REG_BINARY, ""),
          raw("NoNul", REG_SZ, "COM1"), raw("ZeroLength", REG_SZ, ""),
          raw("Multi", REG_MULTI_SZ, QByteArray("a\0b\0\0", 5)), raw("Qword", 11, counting(8)),
          raw(QString(200, u'n'), REG_EXPAND_SZ, counting(300))}},
        {QStringLiteral("HKEY_CURRENT_USER\\Software\\Other Program\\With ] bracket"),
         {dword("X", 1)}},
    });
    const QByteArray written = writeRegistryText(tree);
    const RegistryTree back = parseRegistryText(written, "round-trip");
    EXPECT_TRUE(back == tree) << written.constData();
    // Comparing the second output byte for byte also pins the order of keys and values and the
    // spelling of names, whatever the comparison of trees looks at.
    EXPECT_EQ(writeRegistryText(back), written);
}

// ---- reading ---------------------------------------------------------------

TEST(RegistryText, ReadsWhatHandEditsAndOtherWritersLeave)
{
    // One text with many liberties at once: a UTF-8 BOM, CRLF line ends, a comment, blanks around
    // the equals sign and after a comma, DWORD in capitals, a dword of one digit, and the same key
    // opened twice in different case.
    const QByteArray text = "\xEF\xBB\xBFREGEDIT4\r\n"
                            "; a comment\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Morvalin\\DCB]\r\n"
                            "\"XonLim\" = DWORD:0000ABCD\r\n"
                            "\"Blob\"=hex:01, 02,\\\r\n"
                            "      03\r\n"
                            "\"Dup\"=dword:1\r\n"
                            "[hkey_current_user\\software\\morvalin\\dcb]\r\n"
                            "\"dup\"=dword:2\r\n";
    const RegistryTree tree = parseRegistryText(text, "hand.reg");
    // The second block differs from the first in case alone, so its values join the key that is
    // already there.
    ASSERT_EQ(tree.keys().size(), 1u);
    EXPECT_EQ(tree.keys()[0].path, kDcbKey); // the first spelling stays
    // 0000ABCD is stored lowest byte first as cd ab 00 00. The lookup in capitals shows that value
    // names ignore case.
    EXPECT_EQ(tree.findValue(kDcbKey, "XONLIM")->data, QByteArray("\xCD\xAB\0\0", 4));
    EXPECT_EQ(tree.findValue(kDcbKey, "Blob")->data, QByteArray("\x01\x02\x03"));
    // For a name given twice the later data wins, 2 over 1, while the next check shows that the
    // first spelling of the name is kept.
    EXPECT_EQ(tree.findValue(kDcbKey, "Dup")->data, QByteArray("\x02\0\0\0", 4));
    EXPECT_EQ(tree.findValue(kDcbKey, "Dup")->name, "Dup");
}

// Returned as a QString so that the caller picks the encoding of the file. The bytes of Path are
// UTF-16LE in either case: 25,00 is the percent sign, 1f,04 is U+041F, and the final 00,00 is the
// terminator.
QString windows500Text()
{
    return QStringLiteral(
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Morvalin\\ComSettings]\r\n"
        "\"Port\"=\"COM3\"\r\n"
        "\"Имя\"=\"Значение\"\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Morvalin\\DCB]\r\n"
        "\"BaudRate\"=hex:00,00,00,00,00,c0,c2,40\r\n"
        "\"XonLim\"=dword:00000011\r\n"
        "\"Path\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,1f,04,00,00\r\n"
        "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
        "  16,17\r\n"
        "\r\n");
}

// Shared by the UTF-16 and the UTF-8 test, so both encodings of the same export have to give
// identical values.
void expectWindows500Values(const RegistryTree &tree)
{
    EXPECT_EQ(tree.findValue(kComSettingsKey, "Port")->data, regTextData("COM3"));
    EXPECT_EQ(tree.findValue(kComSettingsKey, "Имя")->data, regTextData("Значение"));
    EXPECT_EQ(tree.findValue(kDcbKey, "BaudRate")->data, doubleBytes(9600.0));
    EXPECT_EQ(tree.findValue(kDcbKey, "XonLim")->data, QByteArray("\x11\0\0\0", 4));
    // hex(2) of a 5.00 file is UTF-16LE; the program sees UTF-8 bytes.
    EXPECT_EQ(tree.findValue(kDcbKey, "Path")->type, REG_EXPAND_SZ);
    // The pair 1f 04 turns into the UTF-8 bytes d0 9f, and the two-byte terminator into a single
    // NUL.
    EXPECT_EQ(tree.findValue(kDcbKey, "Path")->data, regTextData("%TEMP%\\П"));
    // 22 bytes on the first line and two on the continuation line, 00 to 17 in hex, make 24.
    EXPECT_EQ(tree.findValue(kDcbKey, "Blob")->data, counting(24));
}

TEST(RegistryText, ReadsAWindows500ExportInUtf16WithBom)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    // QStringEncoder writes no BOM unless asked to, so the two BOM bytes are put in front by hand.
    const QByteArray bytes = "\xFF\xFE" + QByteArray(encoder(windows500Text()));
    expectWindows500Values(parseRegistryText(bytes, "exported.reg"));
}

// Only the text around the values changes its encoding here. The hex(2) data is still UTF-16LE,
// because it follows the 5.00 header and not the encoding of the file.
TEST(RegistryText, ReadsAWindows500ExportInUtf8)
{
    expectWindows500Values(parseRegistryText(windows500Text().toUtf8(), "exported.reg"));
}

using P = RegistryProblem;

struct BadText {
    const char *what;
    QByteArray text;
    // Counted from 1. A line of 0 marks a problem of the file as a whole, such as an odd number of
    // UTF-16 bytes.
    int line;
    RegistryProblem problem;
    // GoogleTest finds this function by argument lookup and prints the label; otherwise it would
    // dump the raw bytes of the struct.
    friend void PrintTo(const BadText &c, std::ostream *os) { *os << c.what; }
};

class RegistryTextErrors : public ::testing::TestWithParam<BadText>
{
};

TEST_P(RegistryTextErrors, NameTheFileAndTheLine)
{
    const BadText &c = GetParam();
    try {
        parseRegistryText(c.text, "/cfg/registry.reg");
        // FAIL returns from the test body rather than throwing, so it does not end up in the
        // handler below.
        FAIL() << "parsed: " << c.what;
    } catch (const RegistryFileError &e) {
        const std::string message = RegistryFileErrorText(e).toStdString();
        EXPECT_EQ(e.line(), c.line) << message;
        EXPECT_EQ(e.problem(), c.problem) << message;
        EXPECT_EQ(e.fileName(), "/cfg/registry.reg");
        EXPECT_NE(message.find("/cfg/registry.reg"), std::string::npos) << message;
        if (c.line > 0) {
            EXPECT_NE(message.find("line " + std::to_string(c.line)), std::string::npos) << message;
        }
    }
}

const QByteArray kKey = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Morvalin]\n";

// A "5.00" file: BOM and UTF-16LE; `units` go in as they are, paired or not.
QByteArray utf16File(const QString &text)
{
    QByteArray bytes("\xFF\xFE");
    // Goes through the code units one at a time, low byte first, so no encoder gets to judge or
    // replace an unpaired surrogate.
    for (const QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}
const QString k500 = QStringLiteral("Windows Registry Editor Version 5.00\n");
// 0xDA00 lies in the high range D800 to DBFF and means a character only when a low surrogate
// follows it.
const QString kLoneHigh = QString(QChar(0xDA00));

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryTextErrors,
    ::testing::Values(
        BadText{"empty file", "", 1, P::NoHeader},
        BadText{"no header", "[HKEY_CURRENT_USER\\A]\n", 1, P::NoHeader},
        BadText{"other header", "REGEDIT5\n", 1, P::NoHeader},
        BadText{"value before a key", "REGEDIT4\n\"x\"=\"y\"\n", 2, P::ValueBeforeKey},
        BadText{"unclosed key", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A\n", 3, P::KeyNotClosed},
        BadText{"empty key path component", "REGEDIT4\n[HKEY_CURRENT_USER\\\\A]\n", 2,
                P::NotAKeyPath},
        BadText{"key deletion", "REGEDIT4\n[-HKEY_CURRENT_USER\\A]\n", 2, P::DeletesKey},
        BadText{"value deletion", kKey + "\"x\"=-\n", 4, P::DeletesValue},
        BadText{"unterminated string", kKey + "\"x\"=\"abc\n", 4, P::UnclosedQuote},
        BadText{"unknown escape", kKey + "\"x\"=\"a\\nb\"\n", 4, P::UnknownEscape},
        BadText{"text after the string", kKey + "\"x\"=\"a\" junk\n", 4, P::TextAfterQuote},
        BadText{"dword too long", kKey + "\"x\"=dword:123456789\n", 4, P::BadDword},
        BadText{"dword not hex", kKey + "\"x\"=dword:12g4\n", 4, P::BadDword},
        BadText{"bad hex byte", kKey + "\"x\"=hex:00,zz\n", 4, P::NotAHexByte},
        BadText{"three-digit hex byte", kKey + "\"x\"=hex:100\n", 4, P::NotAHexByte},
        BadText{"bad hex type", kKey + "\"x\"=hex(q):00\n", 4, P::BadHexType},
        BadText{"missing =", kKey + "\"x\" dword:1\n", 4, P::NoEquals},
        BadText{"unknown data", kKey + "\"x\"=qword:1\n", 4, P::UnknownData},
        BadText{"neither key nor value", kKey + "\n\nPort=COM1\n", 6, P::NeitherKeyNorValue},
        BadText{"continuation past the end", kKey + "\"x\"=hex:00,\\\n", 4, P::HexListBreaksOff},
        BadText{"bad byte on a continuation line", kKey + "\"x\"=hex:00,\\\n  01,xx\n", 4,
                P::NotAHexByte},
        BadText{"invalid UTF-8", kKey + "\"x\"=\"\xC3\x28\"\n", 4, P::NotUtf8},
        BadText{"odd UTF-16", QByteArray("\xFF\xFE\x41", 3), 0, P::OddUtf16Length},
        // A character cut by a line break or by the end, and forms that are no
        // character: refused on their own line.
        BadText{"UTF-8 cut by a line break", "REGEDIT4\n[K]\n; caf\xC3\n", 3, P::NotUtf8},
        BadText{"UTF-8 cut by the end", "REGEDIT4\n[K]\n\"x\"=\"y\"\n\xC3", 4, P::NotUtf8},
        BadText{"UTF-8 cut inside a value", kKey + "\"x\"=\"\xE2\x82\"\n", 4, P::NotUtf8},
        BadText{"overlong UTF-8", kKey + "\"x\"=\"\xC0\xAF\"\n", 4, P::NotUtf8},
        BadText{"UTF-8 surrogate", kKey + "\"x\"=\"\xED\xA0\x80\"\n", 4, P::NotUtf8},
        BadText{"UTF-8 past U+10FFFF", kKey + "\"x\"=\"\xF4\x90\x80\x80\"\n", 4, P::NotUtf8},
        // Written back as UTF-8 an unpaired surrogate would become "?".
        BadText{"UTF-16 lone surrogate in a key", utf16File(k500 + "[" + kLoneHigh + "]"), 2,
                P::UnpairedSurrogate},
        BadText{"UTF-16 lone surrogate in a value name",
                utf16File(k500 + "[K]\n\"a" + QChar(0xDC00) + "\"=\"y\"\n"), 3,
                P::UnpairedSurrogate},
        BadText{"UTF-16 lone surrogate at the end", utf16File(k500 + "[K]\n" + kLoneHigh), 3,
                P::UnpairedSurrogate},
        BadText{"UTF-16 string data with a lone surrogate",
                utf16File(k500 + "[K]\n\"x\"=hex(1):41,00,00,d8,00,00\n"), 3,
                P::TextUnpairedSurrogate}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in these names and wants them
        // unique. "missing =" becomes missing__, so two labels that differ in punctuation alone
        // would clash.
        std::string name;
        for (const char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(RegistryText, SurrogatePairsOfA500FileAreKept)
{
    // U+1D11E is the pair D834 DD1E, which is 34,d8,1e,dd in the hex(1) list below. It stands in
    // the key path, the value name and the data, so the three ways of decoding are all covered.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    const RegistryTree tree = parseRegistryText(
        utf16File(k500 + "[K\\" + clef + "]\n\"" + clef + "\"=hex(1):34,d8,1e,dd,00,00\n"),
        "exported.reg");
    const RegValue *value = tree.findValue("K\\" + clef, clef);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->data, regTextData(clef));
}

// Every message shows the whole text it quotes, also past a NUL.
TEST(RegistryText, MessagesShowControlCharactersEscaped)
{
    // The explicit length 7 carries the text past its NUL; without it the string would end at
    // "XonLi".
    EXPECT_EQ(ShownInMessage(QString::fromUtf8("XonLi\0m", 7)), "XonLi\\x00m");
    EXPECT_EQ(ShownInMessage("a\tb\x7f\u00e9"), "a\\x09b\\x7f\u00e9");
    try {
        parseRegistryText(kKey + QByteArray("\"x\"=hex:00,z\0z\n", 16), "/cfg/registry.reg");
        FAIL();
    } catch (const RegistryFileError &e) {
        EXPECT_EQ(e.problem(), RegistryProblem::NotAHexByte);
        const std::string message = RegistryFileErrorText(e).toStdString();
        EXPECT_NE(message.find("\"z\\x00z\" is not a hex byte"), std::string::npos) << message;
    }
}

// ---- the tree --------------------------------------------------------------

TEST(RegistryTree, KeysExistThroughTheirDescendantsAndNewKeysFollowTheirParent)
{
    // Only two entries are stored. A\B has none of its own: keyExists finds it through A\B\C,
    // while findKey returns null for it.
    RegistryTree tree = treeOf({{"HKEY_CURRENT_USER\\A\\B\\C", {}}, {"HKEY_CURRENT_USER\\Z", {}}});
    EXPECT_TRUE(tree.keyExists("hkey_current_user\\a\\b"));
    EXPECT_FALSE(tree.keyExists("HKEY_CURRENT_USER\\A\\B\\"));
    EXPECT_FALSE(tree.keyExists("HKEY_CURRENT_USER\\A\\BC"));
    EXPECT_EQ(tree.findKey("HKEY_CURRENT_USER\\A\\B"), nullptr);

    EXPECT_TRUE(tree.createKey("HKEY_CURRENT_USER\\A\\B\\D"));
    // A already exists through its descendants but has no entry, so creating it still changes the
    // tree and returns true. The next call finds that entry, in other case, and returns false.
    EXPECT_TRUE(tree.createKey("HKEY_CURRENT_USER\\A"));
    EXPECT_FALSE(tree.createKey("hkey_current_user\\a"));
    EXPECT_TRUE(tree.createKey("HKEY_CURRENT_USER\\Z\\Y"));
    QStringList order;
    // 18 is the length of HKEY_CURRENT_USER and its backslash, which leaves the part below the
    // root.
    for (const RegKey &key : tree.keys())
        order << key.path.mid(18);
    // A lands in front of its first descendant, and A\B\D behind A\B\C but before Z, so a subtree
    // stays together instead of new keys piling up at the end.
    EXPECT_EQ(order, QStringList({"A", "A\\B\\C", "A\\B\\D", "Z", "Z\\Y"}));
}

// ---- the file --------------------------------------------------------------

TEST(RegistryFile, SavingCreatesAPrivateFolderAndFileAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/config/morvalin";
    const QString file = folder + "/registry.reg";
    // A file that does not exist reads as an empty tree, not as an error; a first start depends on
    // that. Neither of the two folders above it exists yet.
    EXPECT_TRUE(loadRegistryFile(file) == RegistryTree());

    const RegistryTree tree = treeOf({{kComSettingsKey, {text("Port", "COM1")}}});
    ASSERT_TRUE(saveRegistryFile(file, tree));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask 07777 takes in the setuid, setgid and sticky bits besides the permissions, so none
    // of those may be set either.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"registry.reg"}));
    EXPECT_TRUE(loadRegistryFile(file) == tree);

    // A file made readable for all by hand goes back to the owner only.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // The mode comes from the save and is not taken over from the file being replaced.
    ASSERT_TRUE(saveRegistryFile(file, tree));
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A writer killed before its rename leaves "registry.reg.XXXXXX"; the next save
// removes it, but not one that another copy may be writing right now, nor
// anything else in the folder.
TEST(RegistryFile, SavingRemovesATemporaryLeftByAKilledWriter)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/registry.reg";
    const QStringList left = {"registry.reg.aB3xYz", "registry.reg.Q1w2E3"};
    // One kept name for each reason to keep it: fresh1 has the right shape but is new, bak has a
    // suffix of three characters, the tilde name has no dot before its suffix, and the last
    // belongs to another base name.
    const QStringList kept = {"registry.reg.fresh1", "registry.reg.bak", "registry.reg~",
                              "other.reg.aB3xYz"};
    for (const QString &name : left + kept)
        writeFileBytes(dir.path() + "/" + name, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Soft");
    const QDateTime past = QDateTime::currentDateTime().addSecs(-120);
    // Skips the first kept name, whose time must stay current. The other kept names are made old
    // as well, so that it is their name and not their age that saves them.
    for (const QString &name : left + kept.mid(1)) {
        QFile f(dir.path() + "/" + name);
        // setFileTime works only on an open file.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
    }

    ASSERT_TRUE(saveRegistryFile(file, treeOf({{kComSettingsKey, {text("Port", "COM1")}}})));

    // The directory listing comes back sorted by name, so the expected names are sorted before the
    // two are compared.
    QStringList expected = kept + QStringList{"registry.reg"};
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
}

// Every operation reads the whole file: one far larger than a settings file is
// refused rather than read again and again.
TEST(RegistryFile, AFileUpToTheSizeLimitReadsAndALargerOneIsRefused)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/registry.reg";
    // Ends in a semicolon, so the padding that follows is one long comment and the file remains
    // valid at whatever size.
    const QByteArray head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Morvalin]\n;";
    // The head, the padding and one newline add up to exactly the limit; the 1 taken off makes
    // room for that newline.
    QByteArray text = head + QByteArray(kMaxRegistryFileSize - head.size() - 1, 'x') + '\n';
    ASSERT_EQ(text.size(), kMaxRegistryFileSize);
    writeFileBytes(file, text);
    EXPECT_NE(loadRegistryFile(file).findKey(kMorvalinKey), nullptr);

    // One more character inside the comment gives limit plus one. The text is still well formed,
    // so only its size can be the reason for the refusal.
    text.insert(head.size(), 'x');
    writeFileBytes(file, text);
    try {
        loadRegistryFile(file);
        FAIL() << "a file past the limit was read";
    } catch (const RegistryFileError &e) {
        EXPECT_EQ(e.problem(), RegistryProblem::TooLarge);
        EXPECT_NE(RegistryFileErrorText(e).indexOf("is too large to be a settings file"), -1);
    }
}

TEST(RegistryFile, AFileThatCannotBeReadIsAnErrorNamingIt)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/registry.reg";
    // A folder cannot be read as a file even by root, whereas taking away read permission would
    // not stop a test run as root.
    ASSERT_TRUE(QDir().mkdir(file)); // a folder where the file should be
    try {
        loadRegistryFile(file);
        FAIL() << "a folder was read as the store";
    } catch (const RegistryFileError &e) {
        EXPECT_EQ(e.fileName(), file);
        EXPECT_NE(std::string(e.what()).find(file.toStdString()), std::string::npos) << e.what();
    }
}

} // namespace
