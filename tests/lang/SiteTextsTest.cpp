// The Site window, its editor, the apply review and the history of a site's
// reads, in the language the locale asks for, against simulators (see
// LanguageRun.h): one turnstile that matches its template, one that differs and
// one whose port leads nowhere, so that each state has its words.
#include "LanguageRun.h"
#include "SiteFixture.h"

#include "controller/History.h"
#include "report/VisitReport.h"
#include "ui/HistoryDialog.h"
#include "ui/SiteEditDialog.h"
#include "ui/SiteReviewDialog.h"

#include <QLabel>
#include <QTableWidget>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace
{

class SiteTexts : public SiteTest, protected LanguageRun
{
  protected:
    void SetUp() override
    {
        SiteTest::SetUp();
        startLanguage();
    }

    void TearDown() override
    {
        SiteTest::TearDown();
        endLanguage();
    }

    // The names the technician gave the site and its turnstiles are data, in
    // whatever letters they were typed: taken out before the texts are judged.
    void forgetNames(const QStringList &names)
    {
        for (TextSpot &spot : spots)
            for (const QString &name : names)
                spot.text.replace(name, QStringLiteral(" "));
    }
};

TEST_F(SiteTexts, SiteWindowEditorAndReviewSpeakTheLocalesLanguage)
{
    createWindows();
    addSim();
    addSim().setRam(4, 12);
    ASSERT_TRUE(openSite(
        {{"Lane 1", slavePath(0)}, {"Lane 2", slavePath(1)}, {"Lane 3", QStringLiteral("COM7")}}));
    walk(window);

    // Each row's own words after reading every line.
    ASSERT_TRUE(runAndWait(window->readAllButton()));
    walk(window);
    for (int row = 0; row < 3; ++row)
        walkText(QStringLiteral("link tooltip"),
                 window->table()->item(row, SiteWindow::ColumnLink)->toolTip());

    // The apply review, refused: nothing is written, and the window says so.
    int reviews = 0, edits = 0, histories = 0;
    onDialog = [&](QDialog &dialog) {
        walk(&dialog);
        reviews += qobject_cast<SiteReviewDialog *>(&dialog) != nullptr;
        edits += qobject_cast<SiteEditDialog *>(&dialog) != nullptr;
        if (auto *history = qobject_cast<HistoryDialog *>(&dialog)) {
            ++histories;
            if (!history->entries().empty()) {
                history->showEntry(0);
                walk(&dialog);
            }
        }
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(runAndWait(window->applyButton()));
    EXPECT_EQ(reviews, 1);
    walk(window);

    // The editor, and the history of the site's reads with its filters.
    click(window->editButton());
    EXPECT_EQ(edits, 1);
    ASSERT_TRUE(WaitUntil([] { return !History(DefaultHistoryFolder()).list().empty(); }));
    Form1->Files().History1Click();
    EXPECT_EQ(histories, 1);

    // A report asked for in a form there is none of, and one that is saved: the
    // visit report speaks the language of the one who makes it.
    recorder.clear();
    chosenFile = folder.filePath(QStringLiteral("report.doc"));
    click(window->reportButton());
    ASSERT_EQ(recorder.messages.size(), 1);
    walkText(QStringLiteral("message"), recorder.messages.first());
    chosenFile = folder.filePath(QStringLiteral("report.html"));
    click(window->reportButton());
    EXPECT_TRUE(recorder.messages.size() == 1) << recorder.messages.join(u'\n').toStdString();
    walkText(QStringLiteral("status"), window->statusLabel()->text());
    QTextDocument report;
    report.setHtml(QString::fromUtf8(readFile(chosenFile)));
    const QStringList lines = report.toPlainText().split(u'\n', Qt::SkipEmptyParts);
    EXPECT_GT(lines.size(), 10);
    for (const QString &line : lines)
        walkText(QStringLiteral("visit report"), line);

    // The technician is named by their login, the report file as it was typed.
    forgetNames({QStringLiteral("Test Site"), QStringLiteral("Lane 1"), QStringLiteral("Lane 2"),
                 QStringLiteral("Lane 3"), QStringLiteral("report.doc"), currentTechnician()});
    expectTheLanguageKept();
}

} // namespace
