// Site files: what the reader takes and refuses (and where it says the fault is),
// what the load adds from the system (links followed to the device, templates
// read and checked), and saving an edited site with its comments and order kept.

#include "controller/SiteFile.h"
#include "texts/SiteTexts.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <ostream>
#include <stdlib.h>
#include <unistd.h>

namespace
{

using Kind = SiteFileError::Kind;

const QByteArray kHeader = QByteArray(kSiteFileHeader) + "\n";

// The issue's own example, comments and all.
const QByteArray kExample = kHeader + "# Free comments start with '#'.\n"
                                      "name = Stadium North\n"
                                      "template = north-standard.mvp\n"
                                      "\n"
                                      "[Lane 1 entry]\n"
                                      "port = COM1\n"
                                      "\n"
                                      "[Lane 2 exit]\n"
                                      "port = rfc2217://gate-2.site:4001\n"
                                      "baud = 19200\n"
                                      "gate = yes\n"
                                      "note = bar replaced 2026-11\n";

// A site as one line of text, so that a table row states all of it:
// "site|template|name=port,baud,gate,template,note;..."
std::string describe(const Site &site)
{
    // The bars are written even around an empty field, so a site with neither template nor
    // turnstiles comes out as "S||" and a missing template cannot be confused with a missing name.
    QString s = site.name + u'|' + site.templateFile + u'|';
    QStringList turnstiles;
    // Baud and gate are written for each turnstile even if the file left them out, so a row also
    // states the defaults: "[A]" with only "port = COM2" becomes "A=COM2,9600,no,,". The template
    // is the name as written, not a resolved path.
    for (const SiteTurnstile &t : site.turnstiles)
        turnstiles << QStringLiteral("%1=%2,%3,%4,%5,%6")
                          .arg(t.name, t.port, QString::number(t.baud),
                               t.gate ? QStringLiteral("yes") : QStringLiteral("no"),
                               t.templateFile, t.note);
    return (s + turnstiles.join(u';')).toStdString();
}

// A std::string, because gtest can stream that after a failed assertion.
std::string textOf(const SiteFileError &e)
{
    return SiteFileErrorText(e).toStdString();
}

// --- files that are read ---

struct GoodFile {
    const char *name;
    QByteArray text;
    // The expected result in the form describe() gives.
    std::string site;
};

// gtest finds this by the argument's type and prints the row's name on a failure. Without it the
// struct would be dumped as raw bytes, and the generated test names carry only the row's index.
void PrintTo(const GoodFile &c, std::ostream *os)
{
    *os << c.name;
}

class GoodFiles : public ::testing::TestWithParam<GoodFile>
{
};

TEST_P(GoodFiles, ReadAsWritten)
{
    // Parsing works on bytes alone; "site.mvsite" is just the name that messages use, and no such
    // file has to exist.
    const SiteFileResult r = parseSiteText(GetParam().text, "site.mvsite");
    // An ASSERT, since the next line dereferences the site, which a refused text does not have.
    ASSERT_TRUE(r.ok()) << textOf(r.error);
    EXPECT_EQ(describe(*r.site), GetParam().site);
}

// 64 code points, one of them outside the BMP (two UTF-16 units).
const QByteArray k64 = QByteArray("Вход ") + QByteArray(58, 'x') + "\xF0\x9F\x9A\xAA";

// k64 is 5 + 58 + 1 = 64 code points but 65 UTF-16 units, so the reader may not measure a name by
// QString::size(). The rows also fix what is kept as written: "com3" stays in lower case, and a
// section name runs to the closing "]" even if it holds a "[". Baud is taken at both ends of its
// range, 1 and 4000000, and an empty "note =" is allowed.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodFiles,
    ::testing::Values(
        GoodFile{"Example", kExample,
                 "Stadium North|north-standard.mvp|Lane 1 entry=COM1,9600,no,,;"
                 "Lane 2 exit=rfc2217://gate-2.site:4001,19200,yes,,bar replaced 2026-11"},
        GoodFile{"NameOnly", kHeader + "name = S", "S||"},
        GoodFile{"ByteOrderMarkAndCrLf",
                 "\xEF\xBB\xBF" + kHeader.chopped(1) + "\r\nname = S\r\n[A]\r\nport = COM2\r\n",
                 "S||A=COM2,9600,no,,"},
        GoodFile{"BlanksAroundEverything",
                 kHeader + "\tname\t=  S  \n  [  Lane 1  ]  \n port\t= /dev/ttyUSB0 \n",
                 "S||Lane 1=/dev/ttyUSB0,9600,no,,"},
        GoodFile{"SixtyFourCodePoints", kHeader + "name = " + k64 + "\n[" + k64 + "]\nport=COM1\n",
                 k64.toStdString() + "||" + k64.toStdString() + "=COM1,9600,no,,"},
        // A name holds anything but "]"; a note anything after the first "=".
        GoodFile{"BracketAndHashInNames",
                 kHeader + "name = #1 [north]\n[Вход #1 [A]\nport = com3\nnote = a = b # c\n",
                 "#1 [north]||Вход #1 [A=com3,9600,no,,a = b # c"},
        GoodFile{"NamesDifferingInCaseOnly",
                 kHeader + "name = S\n[Lane]\nport = COM1\n[lane]\nport = COM2\n",
                 "S||Lane=COM1,9600,no,,;lane=COM2,9600,no,,"},
        GoodFile{"EveryKindOfPort",
                 kHeader + "name = S\n[a]\nport = COM12\n[b]\nport = /dev/serial/by-id/usb-x\n"
                           "[c]\nport = tcp://[2001:db8::7]:4001\n[d]\nport = tcp://10.0.0.7:4001\n"
                           "[e]\nport = rfc2217://10.0.0.7:4002\n",
                 "S||a=COM12,9600,no,,;b=/dev/serial/by-id/usb-x,9600,no,,;"
                 "c=tcp://[2001:db8::7]:4001,9600,no,,;d=tcp://10.0.0.7:4001,9600,no,,;"
                 "e=rfc2217://10.0.0.7:4002,9600,no,,"},
        GoodFile{"OwnTemplateAndLimits",
                 kHeader + "name = S\n[a]\nport = COM1\nbaud = 4000000\ngate = no\n"
                           "template = /srv/t.mvp\nnote =\n[b]\nport=COM2\nbaud=1\n",
                 "S||a=COM1,4000000,no,/srv/t.mvp,;b=COM2,1,no,,"},
        GoodFile{"LastLineWithoutNewline", kHeader + "name = S\n[a]\nport = COM1",
                 "S||a=COM1,9600,no,,"},
        GoodFile{"CommentsAndBlanksEverywhere",
                 kHeader + "\n# c\nname = S\n# c\n[a]\n# c\n\nport = COM1\n# end\n\n",
                 "S||a=COM1,9600,no,,"}));

// The limit is inclusive: a text of kSiteFileMaxBytes is read and one byte more is refused.
TEST(SiteFile, AFileOfExactlyTheLimitIsRead)
{
    QByteArray text = kHeader + "name = S\n";
    // The 2 taken off are the "#" and the newline around the filling, which makes the total come
    // out at the limit exactly. A comment is used as filling because its length breaks no other
    // rule.
    text += "#" + QByteArray(kSiteFileMaxBytes - text.size() - 2, 'x') + "\n";
    // Guards the sum above: if the text came out shorter, the two checks below would not sit on
    // the edge of the limit.
    ASSERT_EQ(text.size(), kSiteFileMaxBytes);
    EXPECT_TRUE(parseSiteText(text, "s").ok());
    // The added byte is an empty line, harmless in itself, so size is the only thing left to
    // refuse.
    EXPECT_EQ(parseSiteText(text + "\n", "s").error.kind, Kind::TooLarge);
}

// --- files that are refused, each at its line ---

struct BadFile {
    const char *name;
    QByteArray text;
    Kind kind;
    // Counted from 1. It is 0 where no single line is at fault, as with a site that has no name at
    // all or a text over the size limit.
    int line;
};

// Names the row on a failure, as for GoodFile.
void PrintTo(const BadFile &c, std::ostream *os)
{
    *os << c.name;
}

class BadFiles : public ::testing::TestWithParam<BadFile>
{
};

// Each row breaks one rule, and the test compares kind and line as well as the refusal itself. A
// text refused for the wrong reason, or at the wrong place, therefore fails too.
TEST_P(BadFiles, AreRefusedNamingTheLineAndFault)
{
    const SiteFileResult r = parseSiteText(GetParam().text, "bad.mvsite");
    // The streamed part is evaluated only when the assertion fails, which is when the text was
    // read and there is a site to describe.
    ASSERT_FALSE(r.ok()) << describe(*r.site);
    EXPECT_EQ(r.error.kind, GetParam().kind) << textOf(r.error);
    EXPECT_EQ(r.error.line, GetParam().line) << textOf(r.error);
    EXPECT_EQ(r.error.file, "bad.mvsite");
    // Every refusal says something, and names the file.
    EXPECT_TRUE(SiteFileErrorText(r.error).contains("bad.mvsite")) << textOf(r.error);
}

const QByteArray kNamed = kHeader + "name = S\n"; // lines 1-2

// A key is judged by the block it stands in, so "name" after "[a]" is an unknown key of the
// turnstile. A missing port is reported at the section's own line, a repeated key or line at its
// second appearance. "[ a ]" repeats "[a]" because blanks are trimmed first. Bytes that are not
// text are refused even in a comment. The Nul row passes its length, 17, since QByteArray would
// otherwise end the literal at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFiles,
    ::testing::Values(
        BadFile{"Empty", "", Kind::MissingHeader, 1},
        BadFile{"OtherFormat", "MORVALIN-PARAMETERS 1\n", Kind::MissingHeader, 1},
        BadFile{"LaterVersion", "MORVALIN-SITE 2\nname = S\n", Kind::UnknownVersion, 1},
        BadFile{"NoName", kHeader + "[a]\nport = COM1\n", Kind::MissingName, 0},
        BadFile{"NameAfterTheFirstTurnstile", kHeader + "[a]\nport = COM1\nname = S\n",
                Kind::UnknownKey, 4},
        BadFile{"EmptyName", kHeader + "name =\n", Kind::BadName, 2},
        BadFile{"NameOf65CodePoints", kHeader + "name = " + k64 + "z\n", Kind::BadName, 2},
        BadFile{"UnknownHeadKey", kNamed + "site = x\n", Kind::UnknownKey, 3},
        BadFile{"KeysAreCaseSensitive", kNamed + "[a]\nPort = COM1\n", Kind::UnknownKey, 4},
        BadFile{"UnknownTurnstileKey", kNamed + "[a]\nport = COM1\nspeed = 3\n", Kind::UnknownKey,
                5},
        BadFile{"NameTwice", kNamed + "name = T\n", Kind::DuplicateKey, 3},
        BadFile{"PortTwice", kNamed + "[a]\nport = COM1\n# x\nport = COM2\n", Kind::DuplicateKey,
                6},
        BadFile{"TurnstileTwice", kNamed + "[a]\nport = COM1\n[ a ]\nport = COM2\n",
                Kind::DuplicateName, 5},
        BadFile{"UnclosedSection", kNamed + "[Lane 1\nport = COM1\n", Kind::BadSection, 3},
        BadFile{"TextAfterSection", kNamed + "[a] b\nport = COM1\n", Kind::BadSection, 3},
        BadFile{"BracketInName", kNamed + "[a]b]\nport = COM1\n", Kind::BadSection, 3},
        BadFile{"EmptySection", kNamed + "[  ]\nport = COM1\n", Kind::BadName, 3},
        BadFile{"NotAKeyLine", kNamed + "just words\n", Kind::NotAKey, 3},
        BadFile{"NoKeyBeforeEquals", kNamed + " = x\n", Kind::NotAKey, 3},
        BadFile{"TurnstileWithoutPort", kNamed + "[a]\nbaud = 9600\n[b]\nport = COM1\n",
                Kind::MissingPort, 3},
        BadFile{"LastTurnstileWithoutPort", kNamed + "[a]\nport = COM1\n[b]\n", Kind::MissingPort,
                5},
        BadFile{"EmptyPort", kNamed + "[a]\nport =\n", Kind::NotAPort, 4},
        BadFile{"Com0", kNamed + "[a]\nport = COM0\n", Kind::NotAPort, 4},
        BadFile{"RelativeDevice", kNamed + "[a]\nport = ttyUSB0\n", Kind::NotAPort, 4},
        BadFile{"AddressWithoutPort", kNamed + "[a]\nport = tcp://gate-2\n", Kind::BadAddress, 4},
        BadFile{"UnknownScheme", kNamed + "[a]\nport = udp://gate-2:4001\n", Kind::BadAddress, 4},
        BadFile{"NetworkPortTooHigh", kNamed + "[a]\nport = tcp://h:65536\n", Kind::BadAddress, 4},
        BadFile{"BaudNotANumber", kNamed + "[a]\nport = COM1\nbaud = fast\n", Kind::BadBaud, 5},
        BadFile{"BaudZero", kNamed + "[a]\nport = COM1\nbaud = 0\n", Kind::BadBaud, 5},
        BadFile{"BaudTooHigh", kNamed + "[a]\nport = COM1\nbaud = 4000001\n", Kind::BadBaud, 5},
        BadFile{"BaudNegative", kNamed + "[a]\nport = COM1\nbaud = -9600\n", Kind::BadBaud, 5},
        BadFile{"GateCapitalised", kNamed + "[a]\nport = COM1\ngate = Yes\n", Kind::BadGate, 5},
        BadFile{"GateAsNumber", kNamed + "[a]\nport = COM1\ngate = 1\n", Kind::BadGate, 5},
        BadFile{"EmptySiteTemplate", kNamed + "template =\n", Kind::EmptyValue, 3},
        BadFile{"EmptyTurnstileTemplate", kNamed + "[a]\nport = COM1\ntemplate = \n",
                Kind::EmptyValue, 5},
        BadFile{"Nul", kNamed + QByteArray("[a]\nport = CO\0M1\n", 17), Kind::NotText, 4},
        BadFile{"NotUtf8", kNamed + "# \xC0\xAF\n", Kind::NotText, 3},
        BadFile{"EscapeInNote", kNamed + "[a]\nport = COM1\nnote = \x1b[2J\n",
                Kind::ControlCharacter, 5},
        BadFile{"CarriageReturnInName", kHeader + "name = a\rb\n", Kind::ControlCharacter, 2},
        BadFile{"OverTheLimit", kNamed + "#" + QByteArray(kSiteFileMaxBytes, 'x') + "\n",
                Kind::TooLarge, 0},
        // The same line by the text alone: one COMn in two spellings, one
        // network port by two schemes, one device path in two spellings.
        BadFile{"SameComTwice", kNamed + "[a]\nport = COM1\n[b]\nport = com1\n", Kind::SameLine, 6},
        BadFile{"SameHostAndPort",
                kNamed +
                    "[a]\nport = tcp://Gate-2.site:4001\n[b]\nport = rfc2217://gate-2.site.:4001\n",
                Kind::SameLine, 6},
        BadFile{"SameDevicePath",
                kNamed + "[a]\nport = /dev/ttyUSB0\n[b]\nport = /dev/../dev/ttyUSB0\n",
                Kind::SameLine, 6}));

TEST(SiteFile, RefusalsSayWhatAndWhere)
{
    const SiteFileResult twice =
        parseSiteText(kNamed + "[a]\nport = COM1\n[b]\nport = COM1\n", "north.mvsite");
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error.turnstile, "b");
    EXPECT_EQ(twice.error.other, "a");
    EXPECT_EQ(twice.error.firstLine, 4);
    // Compared as a whole, so a change of wording in SiteFileErrorText has to be made here as
    // well.
    EXPECT_EQ(SiteFileErrorText(twice.error),
              "Site file \"north.mvsite\", line 6: turnstiles \"a\" (line 4) and \"b\" are on the "
              "same line (COM1)");

    const SiteFileResult unknown = parseSiteText(kNamed + "[Lane 1]\nspeed = 3\n", "north.mvsite");
    EXPECT_EQ(SiteFileErrorText(unknown.error),
              "Site file \"north.mvsite\", line 4: unknown key \"speed\" in turnstile \"Lane 1\" "
              "(port, baud, gate, template, note)");

    // A quoted text never carries a control character into the message.
    const SiteFileResult port = parseSiteText(kNamed + "[a]\nport = x\x7f\n", "north.mvsite");
    ASSERT_FALSE(port.ok());
    // DEL lies above the printable ASCII range, so a filter that only looks at codes below the
    // space would let it through.
    EXPECT_FALSE(SiteFileErrorText(port.error).contains(QChar(0x7f)));
}

// --- saving an edited site ---

TEST(SiteFile, AnUneditedSiteIsWrittenBackByteForByte)
{
    // Three texts with different habits: the plain example, CR LF ends with uneven blanks and no
    // spaces around "=", and doubled blank lines with comments at the head, inside a section and
    // at the tail. A writer that rebuilt lines from the values would fail on the second, turning
    // "name=S" into "name = S".
    for (const QByteArray &text :
         {kExample,
          kHeader.chopped(1) + "\r\n# c\r\nname=S\r\n\r\n[ a ]\r\n port = COM1 \r\nnote =\r\n",
          kHeader + "\n\n# head\nname = S\n\n# a's\n[a]\n# inside\nport = COM1\n\n# tail\n"}) {
        const SiteFileResult r = parseSiteText(text, "s");
        ASSERT_TRUE(r.ok()) << textOf(r.error);
        // The site is formatted just as it was parsed. It must therefore carry its original lines
        // along with the values, since describe()'s fields alone could not bring back comments or
        // spacing.
        EXPECT_EQ(formatSite(*r.site), text);
    }
}

// Line ends of mixed kinds (a file edited on two systems): whatever CRs stand
// before a line's end are dropped, and the lines end as the first one does, so
// a save read again saves the same bytes.
TEST(SiteFile, MixedLineEndsAreWrittenAsTheFirstLineEnds)
{
    // The first line, the header, ends in a bare LF, so LF is what the saved text must use
    // throughout, although two later lines end in CR LF and two in several CRs.
    const QByteArray mixed = kHeader + "# c\r\r\r\nname = S\r\n[a]\r\r\nport = COM1\n";
    const SiteFileResult r = parseSiteText(mixed, "s");
    ASSERT_TRUE(r.ok()) << textOf(r.error);
    const QByteArray saved = formatSite(*r.site);
    EXPECT_EQ(saved, kHeader + "# c\nname = S\n[a]\nport = COM1\n");
    const SiteFileResult again = parseSiteText(saved, "s");
    ASSERT_TRUE(again.ok()) << textOf(again.error);
    // The second save must change nothing, or a file would go on changing each time it was opened
    // and saved.
    EXPECT_EQ(formatSite(*again.site), saved);
}

// Covers renaming, moving, changing, removing and adding in a single save, so that these edits are
// also shown not to disturb each other.
TEST(SiteFile, EditsChangeOnlyTheirLinesAndKeepCommentsAndOrder)
{
    // The three blanks after the first COM1 are deliberate: that port is not edited, so its line
    // has to come back with them.
    const QByteArray text = kHeader + "# Stadium\n"
                                      "name = Stadium North\n"
                                      "template = north-standard.mvp\n"
                                      "\n"
                                      "# The entries\n"
                                      "[Lane 1 entry]\n"
                                      "port = COM1   \n"
                                      "note = new bar\n"
                                      "\n"
                                      "[Lane 2 exit]\n"
                                      "# by the door\n"
                                      "port = rfc2217://gate-2.site:4001\n"
                                      "baud = 19200\n"
                                      "\n"
                                      "# The spare\n"
                                      "[Lane 3]\n"
                                      "port = COM3\n"
                                      "# end of file\n";
    SiteFileResult r = parseSiteText(text, "s");
    ASSERT_TRUE(r.ok()) << textOf(r.error);
    Site site = *r.site;
    site.name = "Stadium North-East";
    // Lane 2 renamed, moved first, its rate back to the default and a gate added;
    // Lane 1's note gone; Lane 3 removed with the comment above it; one added.
    SiteTurnstile lane1 = site.turnstiles[0];
    // Copied from the parsed site, whereas "added" below starts empty. Though renamed, this
    // turnstile is expected to keep the comment inside its section, so the name alone cannot be
    // what ties it to its old lines.
    SiteTurnstile lane2 = site.turnstiles[1];
    // An emptied note takes its whole line away; no "note =" is left behind.
    lane1.note.clear();
    lane2.name = "Lane 2 (exit)";
    // The section already has a baud line, so it is rewritten as "baud = 9600" even though that is
    // the default. Lane 4 has the default rate too but gets no such line.
    lane2.baud = 9600;
    // No gate line exists in this section yet, so one is added after its last key and before the
    // blank line that follows.
    lane2.gate = true;
    SiteTurnstile added;
    added.name = "Lane 4";
    added.port = "tcp://10.0.0.4:4001";
    added.templateFile = "gate.mvp";
    // This order is the order of the saved sections. Lane 3 is removed simply by not being listed.
    site.turnstiles = {lane2, lane1, added};
    // checkSite gives back an error or nothing, so false means the site is fit to save.
    ASSERT_FALSE(checkSite(site, "s")) << textOf(*checkSite(site, "s"));
    // "# The entries" stood above Lane 1 and moves with it, so it now follows Lane 2. "# Stadium"
    // stays at the head, and "# end of file" stays last, behind the section that was added. Both
    // sides become std::string so that gtest prints a mismatch as readable text.
    EXPECT_EQ(formatSite(site).toStdString(), (kHeader + "# Stadium\n"
                                                         "name = Stadium North-East\n"
                                                         "template = north-standard.mvp\n"
                                                         "\n"
                                                         "[Lane 2 (exit)]\n"
                                                         "# by the door\n"
                                                         "port = rfc2217://gate-2.site:4001\n"
                                                         "baud = 9600\n"
                                                         "gate = yes\n"
                                                         "\n"
                                                         "# The entries\n"
                                                         "[Lane 1 entry]\n"
                                                         "port = COM1   \n"
                                                         "\n"
                                                         "[Lane 4]\n"
                                                         "port = tcp://10.0.0.4:4001\n"
                                                         "template = gate.mvp\n"
                                                         "# end of file\n")
                                                  .toStdString());
}

// With no earlier text to follow, the writer lays the file out itself: "name = Office", a blank
// line before the section, and keys in a fixed order. Baud, gate and the turnstile's own template
// are not written, as they hold their defaults.
TEST(SiteFile, ANewSiteIsWrittenFresh)
{
    Site site;
    site.name = "Office";
    site.templateFile = "office.mvp";
    SiteTurnstile t;
    t.name = "Lobby";
    t.port = "COM2";
    t.note = "left of the desk";
    site.turnstiles.push_back(t);
    EXPECT_EQ(formatSite(site).toStdString(), (kHeader + "name = Office\n"
                                                         "template = office.mvp\n"
                                                         "\n"
                                                         "[Lobby]\n"
                                                         "port = COM2\n"
                                                         "note = left of the desk\n")
                                                  .toStdString());
    const SiteFileResult again = parseSiteText(formatSite(site), "s");
    ASSERT_TRUE(again.ok());
    // Compares values, not bytes: the keys that were left out must read back as the defaults the
    // new site had, 9600 baud and no gate.
    EXPECT_EQ(describe(*again.site), describe(site));
}

// Fixture for the tests that need real files. gtest builds a new one for each test, so each starts
// with an empty directory of its own.
class SiteFiles : public MorvalinTest
{
  protected:
    // The directory and what is in it are deleted with the fixture.
    QTemporaryDir dir;
    // Puts bytes at a name below the test's directory and returns the full path. An existing file
    // is overwritten, which lets the loops below reuse "s.mvsite" for each case.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        // Makes the folders on the way, as for "sites/north.mvp"; opening a file for writing does
        // not create them.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The QFile is closed as it goes out of scope here, so its buffer has reached the file
        // before the caller can load it.
        return path;
    }
    QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
};

TEST_F(SiteFiles, AnEditThatWouldNotReadBackIsRefusedAndTheFileKept)
{
    const QString path = write("north.mvsite", kExample);
    // A copy, since the result it is taken from lasts only to the end of this statement.
    const Site original = *parseSiteText(kExample, "s").site;
    struct Case {
        const char *what;
        std::function<void(Site &)> edit;
        Kind kind;
        // The turnstile the error must name. It is empty where the fault lies in the site's name,
        // and also where the turnstile's name is only blanks.
        const char *turnstile;
    };
    // Two of these faults need both turnstiles to show: "com1" on the second meets COM1 on the
    // first, and the copied name meets its original. As in the reader, the later turnstile is the
    // one named.
    const std::vector<Case> cases = {
        {"bracket in a name", [](Site &s) { s.turnstiles[0].name = "a]b"; }, Kind::BadSection,
         "a]b"},
        {"two of one name", [](Site &s) { s.turnstiles[1].name = s.turnstiles[0].name; },
         Kind::DuplicateName, "Lane 1 entry"},
        {"no port", [](Site &s) { s.turnstiles[1].port = "gate-2"; }, Kind::NotAPort,
         "Lane 2 exit"},
        {"one line twice", [](Site &s) { s.turnstiles[1].port = "com1"; }, Kind::SameLine,
         "Lane 2 exit"},
        {"a note of two lines", [](Site &s) { s.turnstiles[1].note = "a\nb"; },
         Kind::ControlCharacter, "Lane 2 exit"},
        {"a name of blanks", [](Site &s) { s.turnstiles[0].name = " \t "; }, Kind::BadName, ""},
        {"no site name", [](Site &s) { s.name.clear(); }, Kind::BadName, ""},
        {"no baud", [](Site &s) { s.turnstiles[0].baud = 0; }, Kind::BadBaud, "Lane 1 entry"},
    };
    for (const Case &c : cases) {
        // Each case edits its own copy, so no fault carries over into the next one.
        Site site = original;
        c.edit(site);
        const std::optional<SiteFileError> error = saveSiteFile(path, site);
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->kind, c.kind) << c.what << ": " << textOf(*error);
        EXPECT_EQ(error->turnstile, c.turnstile) << c.what;
        // The fault is in the edited values and not in a line of a file, hence 0 where the reader
        // would give a number.
        EXPECT_EQ(error->line, 0) << c.what;
        // The check has to come before the file is touched: after a refused save the old bytes
        // must all still be there.
        EXPECT_EQ(read(path), kExample) << c.what;
    }
}

TEST_F(SiteFiles, ASaveReplacesTheFileAndReadsBack)
{
    const QString path = write("north.mvsite", kExample);
    Site site = *parseSiteText(kExample, "s").site;
    site.turnstiles[0].port = "COM4";
    // Blanks around a name or value are dropped, as the reader drops them.
    site.turnstiles[1].note = " bar replaced 2026-12\t";
    // No error is returned when the save succeeds.
    ASSERT_FALSE(saveSiteFile(path, site));
    QByteArray expected = kExample;
    // Each pattern occurs once in the example, so the expected file differs in one port and one
    // date. The blanks set around the note above must not show up in it.
    expected.replace("port = COM1", "port = COM4").replace("2026-11", "2026-12");
    EXPECT_EQ(read(path), expected);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // This same site has just been saved, so only the path can be at fault. Saving does not create
    // the missing folders.
    const std::optional<SiteFileError> error = saveSiteFile(dir.filePath("no/such/x.mvsite"), site);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, Kind::CannotWrite);
}

// --- what the load adds: templates and the devices behind the names ---

QByteArray templateText(int rows, int changedRow = -1)
{
    // Writes rows 0 to rows - 1, each with the value 100 + its number, so row 5 reads "05=105".
    // The row given as changedRow is left out altogether; the default of -1 matches no row, and
    // all are written.
    QByteArray t = "MORVALIN-PARAMETERS 1\n";
    for (int row = 0; row < rows; ++row)
        if (row != changedRow)
            t += QByteArray::number(row).rightJustified(2, '0') + "=" +
                 QByteArray::number(100 + row) + "\n";
    return t;
}

TEST_F(SiteFiles, TemplatesAreReadRelativeToTheSiteFileUnlessAbsolute)
{
    // 16 rows, 0 to 15, are enough for a turnstile without a gate; the one with a gate needs rows
    // up to 18, hence the 19 in the next file.
    write("sites/north.mvp", templateText(16));
    const QString gate = write("elsewhere/gate.mvp", templateText(19));
    const QString path = write("sites/north.mvsite", kHeader +
                                                         "name = S\ntemplate = north.mvp\n"
                                                         "[a]\nport = COM1\n"
                                                         "[b]\nport = COM2\ngate = yes\n"
                                                         "template = " +
                                                         gate.toUtf8() + "\n");
    const SiteFileResult r = loadSiteFile(path);
    ASSERT_TRUE(r.ok()) << textOf(r.error);
    EXPECT_EQ(r.site->path, QFileInfo(path).absoluteFilePath());
    const SiteTurnstile &a = r.site->turnstiles[0];
    const SiteTurnstile &b = r.site->turnstiles[1];
    // Resolved against the folder of the site file, "sites", and not against the directory the
    // test happens to run in.
    EXPECT_EQ(a.templatePath, dir.filePath("sites/north.mvp"));
    ASSERT_TRUE(a.templateSet);
    EXPECT_EQ(a.templateSet->count(), 16);
    EXPECT_EQ(b.templatePath, gate);
    ASSERT_TRUE(b.templateSet);
    // 100 + 18, which shows that the turnstile's own template was read and not the site's, whose
    // rows end at 15.
    EXPECT_EQ(b.templateSet->values[18], 118);
}

TEST_F(SiteFiles, ATemplateLackingARowOfItsTurnstileRefusesTheSite)
{
    write("main.mvp", templateText(16));
    // Rows 0 to 18 without row 5, so that one hole is the only thing to report.
    write("holed.mvp", templateText(19, 5));
    struct Case {
        QByteArray turnstiles;
        const char *turnstile;
        int line;
        // The rows the error must list, in ascending order.
        std::vector<int> rows;
    };
    // Lines: 1 header, 2 name, 3 template, 4 first section.
    const std::vector<Case> cases = {
        {"[a]\nport = COM1\n[gate]\nport = COM2\ngate = yes\n", "gate", 6, {16, 17, 18}},
        {"[a]\nport = COM1\ntemplate = holed.mvp\n", "a", 4, {5}},
    };
    for (const Case &c : cases) {
        const QString path =
            write("s.mvsite", kHeader + "name = S\ntemplate = main.mvp\n" + c.turnstiles);
        const SiteFileResult r = loadSiteFile(path);
        ASSERT_FALSE(r.ok()) << c.turnstile;
        EXPECT_EQ(r.error.kind, Kind::TemplateMissingRows) << textOf(r.error);
        EXPECT_EQ(r.error.turnstile, c.turnstile);
        EXPECT_EQ(r.error.line, c.line);
        EXPECT_EQ(r.error.rows, c.rows);
    }
    // The same rows are no fault where the turnstile does not take part in them.
    const QString fine = write("s.mvsite", kHeader + "name = S\ntemplate = main.mvp\n"
                                                     "[a]\nport = COM1\n[b]\nport = COM2\n");
    EXPECT_TRUE(loadSiteFile(fine).ok());

    const QString gated = write("s.mvsite", kHeader + "name = S\ntemplate = main.mvp\n"
                                                      "[Lane 9]\nport = COM2\ngate = yes\n");
    // The second argument is the name shown in messages in place of the full path. The template is
    // still reported with its full path.
    const SiteFileResult r = loadSiteFile(gated, "s.mvsite");
    EXPECT_EQ(SiteFileErrorText(r.error),
              QStringLiteral("Site file \"s.mvsite\", line 4: the template %1 lacks rows 16, 17, "
                             "18, which turnstile \"Lane 9\" takes part in")
                  .arg(dir.filePath("main.mvp")));
}

TEST_F(SiteFiles, ATemplateThatDoesNotReadRefusesTheSiteAtItsLine)
{
    // The header is right and row 5 is well formed, but 300 is more than a byte holds.
    write("bad.mvp", "MORVALIN-PARAMETERS 1\n05=300\n");
    struct Case {
        QByteArray text;
        int line;
        // The fault found by the parameter set reader, which the site error passes on in
        // templateError.
        ParameterSetError::Kind inner;
    };
    // The line is that of the template key: in the second case "[a]" is 3, the port 4 and the
    // template 5. This differs from missing rows, which are reported at the section.
    const std::vector<Case> cases = {
        {kHeader + "name = S\ntemplate = none.mvp\n", 3, ParameterSetError::Kind::CannotRead},
        {kHeader + "name = S\n[a]\nport = COM1\ntemplate = bad.mvp\n", 5,
         ParameterSetError::Kind::BadValue},
        // Unused by every turnstile, a site template must still read.
        {kHeader + "name = S\ntemplate = bad.mvp\n", 3, ParameterSetError::Kind::BadValue},
    };
    for (const Case &c : cases) {
        const SiteFileResult r = loadSiteFile(write("s.mvsite", c.text));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error.kind, Kind::TemplateUnreadable) << textOf(r.error);
        EXPECT_EQ(r.error.line, c.line) << textOf(r.error);
        ASSERT_TRUE(r.error.templateError);
        EXPECT_EQ(r.error.templateError->kind, c.inner);
    }
}

// A pseudo-terminal, as a technician's adapter would be a terminal device.
class Pty
{
  public:
    Pty()
    {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The other end can be opened only after grantpt and unlockpt, in that order; the chain
        // stops at the first call that fails. Throwing ends the test, as there is no device to
        // test with.
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        // ptsname may return a buffer that its next call overwrites. The path is copied at once,
        // so two of these objects can exist side by side.
        path_ = QString::fromLocal8Bit(::ptsname(master_));
    }
    // Closing this end also ends the terminal behind path(), so the object must outlive each load
    // that uses the path.
    ~Pty() { ::close(master_); }
    QString path() const { return path_; }

  private:
    int master_ = -1;
    QString path_;
};

TEST_F(SiteFiles, TwoTurnstilesOnOneDeviceAreRefusedOnceLinksAreFollowed)
{
    // Two terminals are needed: one that several names lead to, and another to show that different
    // devices are still accepted.
    Pty pty, other;
    config->linkPort("COM3", pty.path());
    config->linkPort("COM4", pty.path());
    config->linkPort("COM5", other.path());
    config->linkPort("COM6", "tcp://gate-6.site:4001");
    // A stable by-id style name is a link to the device too.
    const QString byId = dir.filePath("usb-FTDI-A1");
    // On this platform the link is a symbolic one. If it could not be made, the by-id case below
    // would prove nothing, so the test stops here.
    ASSERT_TRUE(QFile::link(pty.path(), byId));

    struct Case {
        QByteArray ports; // the second turnstile's port after "[a]\nport = COM3\n[b]\nport = "
        bool refused;
    };
    const std::vector<Case> cases = {
        {pty.path().toUtf8(), true}, // COMn linked to the very device given by path
        {"COM4", true},              // two COMn linked to one device
        {byId.toUtf8(), true},
        {"COM5", false}, // another terminal
    };
    for (const Case &c : cases) {
        const QString path =
            write("s.mvsite", kNamed + "[a]\nport = COM3\n[b]\nport = " + c.ports + "\n");
        const SiteFileResult r = loadSiteFile(path);
        // One comparison covers both outcomes: a missed clash and a clash reported between two
        // different terminals.
        EXPECT_EQ(!r.ok(), c.refused) << c.ports.toStdString();
        if (!c.refused)
            continue;
        // An accepted site has no error to look at, so only refused cases get this far.
        EXPECT_EQ(r.error.kind, Kind::SameLine);
        EXPECT_EQ(r.error.line, 6);
        EXPECT_EQ(r.error.firstLine, 4);
        EXPECT_EQ(r.error.turnstile, "b");
        EXPECT_EQ(r.error.other, "a");
        // The detail is the device that both names lead to, even in the COM4 case, where neither
        // port line in the file mentions it.
        EXPECT_EQ(r.error.detail, pty.path()) << textOf(r.error);
    }

    // A COMn linked to a device server and the server's address itself.
    const SiteFileResult net = loadSiteFile(
        write("s.mvsite", kNamed + "[a]\nport = COM6\n[b]\nport = rfc2217://GATE-6.site:4001\n"));
    ASSERT_FALSE(net.ok());
    EXPECT_EQ(net.error.kind, Kind::SameLine);
    EXPECT_EQ(net.error.detail, "gate-6.site:4001");

    // Spare COMn all leading to one missing path name no device yet: no fault.
    EXPECT_TRUE(
        loadSiteFile(write("s.mvsite", kNamed + "[a]\nport = COM1\n[b]\nport = COM2\n")).ok());
}

TEST_F(SiteFiles, AFileThatCannotBeReadSaysWhy)
{
    EXPECT_EQ(loadSiteFile(dir.filePath("none.mvsite")).error.kind, Kind::CannotRead);
    // The path exists but is a directory, which must be refused like a missing file.
    EXPECT_EQ(loadSiteFile(dir.path()).error.kind, Kind::CannotRead);
    const SiteFileResult big =
        loadSiteFile(write("big.mvsite", kNamed + QByteArray(kSiteFileMaxBytes, '#')));
    // Over the limit by the length of kNamed. The size refusal holds for files loaded from disk as
    // it does for text parsed directly.
    EXPECT_EQ(big.error.kind, Kind::TooLarge);
}

// A row is reported if its value differs from the template's or was not read, but only if the
// turnstile takes part in that row.
TEST(SiteFile, DifferencesFromTheTemplateAreTheRowsTheTurnstileTakesPartIn)
{
    ParameterSet tmpl;
    ParameterSet values;
    // Both sets start out equal, each row holding its own number, so only the three rows changed
    // below can differ.
    for (int row = 0; row < kRowCount; ++row) {
        tmpl.values[row] = static_cast<std::uint8_t>(row);
        values.values[row] = static_cast<std::uint8_t>(row);
    }
    values.values[4] = 12;
    // An unread row counts as a difference and carries nullopt; it is not quietly taken to match.
    values.values[7].reset(); // not read
    // Row 17 matters only with a gate: the first comparison must leave it out and the second must
    // include it.
    values.values[17] = 0;
    SiteTurnstile lane;
    EXPECT_EQ(templateDifferences(lane, tmpl, values),
              (std::vector<TemplateDifference>{{4, 4, 12, 4}, {7, 7, std::nullopt, 7}}));
    lane.gate = true;
    // Differences come in row order, so the one that the gate adds is last, after rows 4 and 7.
    EXPECT_EQ(templateDifferences(lane, tmpl, values).back(), (TemplateDifference{17, 19, 0, 17}));
    // With the gate still set, a set compared with itself gives an empty list.
    EXPECT_TRUE(templateDifferences(lane, tmpl, tmpl).empty());
}

} // namespace
