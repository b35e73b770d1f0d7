// Text from outside the program on the tool's output: a holder's command name
// from /proc and a link's target carry no control character to the terminal,
// and every JSON document stays JSON that names them exactly.

#include "HeldTerminal.h"
#include "TestEnv.h"
#include "texts/Printable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace
{

struct Output {
    int status = -1;
    QByteArray out, err;
};

Output runCli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(MORVALIN_CLI_BIN), args);
    if (!p.waitForFinished(20000))
        p.kill();
    p.waitForFinished(2000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// The control bytes a terminal acts on: C0 but line breaks and tabs, DEL, and
// C1 as UTF-8 encodes it.
bool hasControlBytes(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f)
            return true;
        if (c == 0xc2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(bytes[i + 1]) < 0xa0)
            return true;
    }
    return false;
}

class OutsideText : public MorvalinTest
{
  protected:
    QTemporaryDir programs;
};

// The screen-clearing, title-setting name of the issue, as the holder of COM1.
TEST_F(OutsideText, AHoldersNameReachesTheTerminalEscaped)
{
    const QByteArray name = "\x1b[2J\x1b]0;PWN\x07";
    const std::string flock = FlockNamed(programs.path(), name);
    if (flock.empty())
        GTEST_SKIP() << "flock is not installed";
    const HeldTerminal held(flock);
    config->linkPort("COM1", held.terminal.path());
    ASSERT_TRUE(held.held());

    const Output text = runCli({"--port", "COM1", "read"});
    EXPECT_EQ(text.status, 3) << text.err.toStdString();
    EXPECT_FALSE(hasControlBytes(text.out + text.err)) << text.err.toStdString();
    EXPECT_THAT(text.err.toStdString(), HasSubstr("in use by \\x1b[2J\\x1b]0;PWN\\x07 (pid"));

    const Output json = runCli({"--json", "--port", "COM1", "read"});
    EXPECT_FALSE(hasControlBytes(json.out + json.err));
    QJsonParseError error{};
    const QJsonObject doc = QJsonDocument::fromJson(json.out.trimmed(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    EXPECT_THAT(doc.value("error").toString().toStdString(), HasSubstr("\\x1b[2J"));
}

// A link's target is whatever was typed into it; C1 and a bidirectional
// override go out escaped too, in the text and in the document.
TEST_F(OutsideText, ALinksTargetIsListedEscaped)
{
    const QString target = QStringLiteral("/dev/tty\x1b]0;PWN\x07\u009b2J\u202eSU");
    config->linkPort("COM1", target);

    const Output text = runCli({"ports"});
    EXPECT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_FALSE(hasControlBytes(text.out)) << text.out.toStdString();
    EXPECT_THAT(text.out.toStdString(),
                HasSubstr("COM1 -> /dev/tty\\x1b]0;PWN\\x07\\x9b2J\\u202eSU"));

    const Output json = runCli({"--json", "ports"});
    EXPECT_FALSE(hasControlBytes(json.out));
    EXPECT_FALSE(json.out.contains("\u202e")) << json.out.toStdString();
    QJsonParseError error{};
    const QJsonObject doc = QJsonDocument::fromJson(json.out.trimmed(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    EXPECT_EQ(doc.value("links")[0]["target"].toString(), target);
}

struct PrintableCase {
    const char16_t *text;
    const char *field; // PrintableField's
    const char *lines; // PrintableLines'
};

class Printable : public ::testing::TestWithParam<PrintableCase>
{
};

TEST_P(Printable, EscapesWhatATerminalWouldRunAndNothingElse)
{
    const QString text = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(PrintableField(text).toStdString(), GetParam().field);
    EXPECT_EQ(PrintableLines(text).toStdString(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Printable,
    ::testing::Values(PrintableCase{u"Lane 1 (COM1)", "Lane 1 (COM1)", "Lane 1 (COM1)"},
                      PrintableCase{u"Турникет № 3 — вход", "Турникет № 3 — вход",
                                    "Турникет № 3 — вход"},
                      PrintableCase{u"a\nb\tc\rd", "a\\x0ab\\x09c\\x0dd", "a\nb\tc\\x0dd"},
                      PrintableCase{u"\x1b[2J\x7f\x01", "\\x1b[2J\\x7f\\x01", "\\x1b[2J\\x7f\\x01"},
                      PrintableCase{u"\u0085\u009b", "\\x85\\x9b", "\\x85\\x9b"},
                      PrintableCase{u"txt.\u202eexe\u2066\u2028", "txt.\\u202eexe\\u2066\\u2028",
                                    "txt.\\u202eexe\\u2066\\u2028"},
                      // Backslashes and emoji are text.
                      PrintableCase{u"\\\\.\\COM1 🚧", "\\\\.\\COM1 🚧", "\\\\.\\COM1 🚧"}));

} // namespace
