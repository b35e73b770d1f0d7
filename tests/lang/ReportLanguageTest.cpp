// The visit report in each language the program speaks, throughout and in each
// of its forms: every outcome, a failure's designed
// message, the commissioning, the rows' captions and the date, in the PDF (read
// back by pdftotext), the HTML and the CSV. Only what people typed (names,
// ports, notes, file names) keeps its own letters; a designed Russian text is
// no exception in an English report.
#include "TextWalk.h"

#include "controller/ParameterRows.h"
#include "report/VisitReport.h"
#include "texts/Language.h"
#include "texts/Texts.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace
{

ParameterSet factory()
{
    ParameterSet set;
    for (int row = 0; row < kRowCount; ++row)
        set.values[row] = static_cast<std::uint8_t>(
            kParameterRows[row].standardValue >= 0 ? kParameterRows[row].standardValue : 60);
    return set;
}

// What people typed: left out before the words are judged.
const QStringList kTyped = {
    QStringLiteral("Stadium North"),        QStringLiteral("Anna Petrova"),
    QStringLiteral("Morvalin 1.03"),        QStringLiteral("north-standard.mvp"),
    QStringLiteral("bar replaced 2026-11"), QStringLiteral("брус заменён"),
};

// One turnstile for each way a visit can end, each with what that way shows:
// rows off the template, rows written, a failure's designed message; the
// first also taught and pass-tested, with the restore given up.
VisitReportData everyOutcome()
{
    VisitReportData r;
    r.site = kTyped[0];
    r.time = QDateTime(QDate(2026, 12, 16), QTime(10, 30), Qt::UTC);
    r.technician = kTyped[1];
    r.program = kTyped[2];
    r.templateFile = kTyped[3];
    r.templateSet = factory();
    r.apply = true;
    TransactionResult refused;
    refused.outcome = TransactionOutcome::Refused;
    const std::vector<std::pair<VisitOutcome, QString>> outcomes = {
        {VisitOutcome::NotRead, {}},
        {VisitOutcome::PortNotOpen, {}},
        {VisitOutcome::NoAnswer, DocumentText::NoAnswer()},
        {VisitOutcome::Matches, {}},
        {VisitOutcome::Differs, {}},
        {VisitOutcome::NoTemplate, {}},
        {VisitOutcome::Applied, {}},
        {VisitOutcome::AppliedSaved, {}},
        {VisitOutcome::WriteFailed, DocumentText::WriteFailure(refused, 7)},
        {VisitOutcome::VerifyFailed, DocumentText::ReadFailure(refused, 16)},
        {VisitOutcome::SaveFailed, {}},
    };
    for (const auto &[outcome, detail] : outcomes) {
        VisitTurnstile t;
        t.name = QStringLiteral("Lane %1").arg(r.turnstiles.size() + 1);
        t.port = QStringLiteral("COM%1").arg(r.turnstiles.size() + 1);
        t.gate = true;
        t.outcome = outcome;
        t.detail = detail;
        if (outcome != VisitOutcome::NoTemplate)
            t.templateSet = factory();
        if (outcome != VisitOutcome::NotRead && outcome != VisitOutcome::PortNotOpen &&
            outcome != VisitOutcome::NoAnswer) {
            t.before = factory();
            t.before->values[4] = 125;
            t.after = factory();
            if (outcome != VisitOutcome::Matches && outcome != VisitOutcome::Differs &&
                outcome != VisitOutcome::NoTemplate)
                t.written.values[4] = 123;
        }
        t.saved = outcome == VisitOutcome::AppliedSaved;
        r.turnstiles.push_back(t);
    }
    VisitTurnstile &first = r.turnstiles[3];
    first.note = kTyped[4];
    r.turnstiles[4].note = kTyped[5];
    first.taught = {{3, 117, 119, r.time, false}, {3, 119, 117, r.time, true}};
    VisitPassTest test;
    test.time = r.time;
    test.summary.periodSeconds = 3;
    test.summary.restored = false;
    for (PassVerdict verdict :
         {PassVerdict::Passed, PassVerdict::NotMeasured, PassVerdict::NotMoved,
          PassVerdict::NotBack, PassVerdict::ShortSwing, PassVerdict::RestMoved}) {
        PassMeasurement pass;
        pass.direction =
            test.summary.passes.size() % 2 ? PassDirection::Exit : PassDirection::Entry;
        pass.leftMs = 40;
        pass.backMs = 2400;
        pass.farthest = 240;
        pass.restAfter = 116;
        pass.verdict = verdict;
        test.summary.passes.push_back(pass);
    }
    first.passTests = {test};
    return r;
}

const QRegularExpression cyrillic(QStringLiteral("[\u0400-\u04FF]"));
const QRegularExpression latin(QStringLiteral("[A-Za-z]"));

// Installed by the test itself, whatever the locale of the run.
class ReportLanguage : public ::testing::TestWithParam<Language>
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(InstallLanguage(language).program);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { InstallLanguage(Language::English); }

    // The lines of `text` that hold a word of the other language.
    QStringList otherLanguage(const QString &text) const
    {
        QStringList found;
        for (QString line : text.split(u'\n', Qt::SkipEmptyParts)) {
            const QString as = line;
            for (const QString &typed : kTyped)
                line.replace(typed, QStringLiteral(" "));
            line.replace(QRegularExpression(QStringLiteral("Lane \\d+")), QStringLiteral(" "));
            line = line.simplified();
            const bool other = language == Language::Russian
                                   ? WithoutAllowedLatin(line).contains(latin)
                                   : line.contains(cyrillic);
            if (other)
                found << as;
        }
        return found;
    }

    QString write(const QString &name, VisitReportFormat format)
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(writeVisitReport(path, format, everyOutcome()), "");
        return path;
    }

    QByteArray read(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    const Language language = GetParam();
    QTemporaryDir dir;
};

TEST_P(ReportLanguage, ThePdfAndTheHtmlSpeakOneLanguage)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "scripts/install-deps installs poppler-utils";
    QProcess p;
    p.start(pdftotext,
            {QStringLiteral("-layout"), write(QStringLiteral("r.pdf"), VisitReportFormat::Pdf),
             QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString pdf = QString::fromUtf8(p.readAllStandardOutput());

    QTextDocument document;
    document.setHtml(
        QString::fromUtf8(read(write(QStringLiteral("r.html"), VisitReportFormat::Html))));
    const QString html = document.toPlainText();

    const bool russian = language == Language::Russian;
    for (const auto &[form, text] : {std::pair{"PDF", pdf}, std::pair{"HTML", html}}) {
        SCOPED_TRACE(form);
        EXPECT_TRUE(otherLanguage(text).isEmpty())
            << otherLanguage(text).join(u'\n').toStdString() << "\n"
            << text.toStdString();
        // The note in its own letters, whatever the language, with the words
        // that say what it is.
        EXPECT_TRUE(text.contains(russian ? QStringLiteral("Примечание: bar replaced 2026-11")
                                          : QStringLiteral("Note: bar replaced 2026-11")));
        EXPECT_TRUE(text.contains(kTyped[5]));
        // The designed message in the report's words.
        EXPECT_TRUE(text.contains(russian ? QStringLiteral("Нет ответа от турникета!")
                                          : QStringLiteral("No answer from the turnstile!")));
    }
    // (A table's cell wraps its lines in the PDF's text.)
    EXPECT_TRUE(html.simplified().contains(
        russian ? QStringLiteral("Ошибка записи параметра: 07 Угол перехода бол/мал")
                : QStringLiteral("Parameter write error: 07 High/low speed changeover")));
}

TEST_P(ReportLanguage, TheCsvSpeaksItAndOpensInItsSpreadsheetsColumns)
{
    const QByteArray bytes = read(write(QStringLiteral("r.csv"), VisitReportFormat::Csv));
    // UTF-8 with the byte order mark that makes a spreadsheet read it as such.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    const bool russian = language == Language::Russian;
    // Where ',' is the decimal mark a spreadsheet splits at ';'.
    const QString separator = russian ? QStringLiteral(";") : QStringLiteral(",");
    EXPECT_EQ(lines.first(),
              russian ? QStringLiteral("объект;турникет;порт;строка;индекс;параметр;шаблон;было;"
                                       "стало;записано;сохранено;результат;примечание")
                      : QStringLiteral("site,turnstile,port,row,index,caption,template,before,"
                                       "after,written,saved,result,note"));
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines[1],
              QStringList({"Stadium North", "Lane 1", "COM1", "0", "0", DocumentText::RowCaption(0),
                           "116", "", "", "", russian ? "нет" : "no",
                           russian ? "не прочитан" : "not-read", ""})
                  .join(separator));
    // Every line has the header's columns; none is split by a caption's or a
    // figure's comma.
    for (qsizetype n = 1; n + 1 < lines.size(); ++n) {
        QString line = lines[n];
        line.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"")));
        EXPECT_EQ(line.count(separator), 12) << lines[n].toStdString();
    }
    EXPECT_EQ(lines.last(), QString());
    // The note goes with each of its turnstile's lines, the commissioning's too.
    const QString note = separator + kTyped[4];
    EXPECT_EQ(lines.filter(QRegularExpression(QRegularExpression::escape(note) + "$")).size(),
              kRowCount + 2 + 6 + 1);
    const QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(otherLanguage(text).isEmpty()) << otherLanguage(text).join(u'\n').toStdString();
}

// The Russian captions of a document are the designed ones, character for
// character: blanks, Latin letters and all.
TEST_P(ReportLanguage, RowCaptionsAreTheDesignedOnesInRussian)
{
    for (int row = 0; row < kRowCount; ++row) {
        const QString designed = QString::fromUtf8(kParameterRows[row].caption);
        if (language == Language::Russian)
            EXPECT_EQ(DocumentText::RowCaption(row), designed) << row;
        else
            EXPECT_FALSE(DocumentText::RowCaption(row).contains(cyrillic)) << row;
        EXPECT_TRUE(DocumentText::RowCaption(row).startsWith(RowNumberText(row))) << row;
    }
    if (language == Language::Russian) {
        TransactionResult result;
        result.outcome = TransactionOutcome::InvalidValue;
        EXPECT_EQ(DocumentText::WriteFailure(result, 5),
                  Msg::InvalidValue(QString::fromUtf8(kParameterRows[5].caption)));
        result.outcome = TransactionOutcome::Refused;
        EXPECT_EQ(DocumentText::ReadFailure(result, 5),
                  ReadFailureText(result, QString::fromUtf8(kParameterRows[5].caption)));
        EXPECT_EQ(DocumentText::NoAnswer(), Msg::NoAnswer);
        EXPECT_EQ(DocumentText::RestoreGivenUp(), Msg::RestoreGivenUp);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ReportLanguage,
                         ::testing::Values(Language::English, Language::Russian),
                         [](const auto &info) { return LanguageCode(info.param).toStdString(); });

} // namespace
