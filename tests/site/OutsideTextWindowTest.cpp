// Text from outside in the Site window: a port's holder named like markup, and a
// template file named like it, are shown as written, never as rich text.
#include "HeldTerminal.h"
#include "ShownTip.h"
#include "SiteFixture.h"

#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace
{

// Holds a terminal with a flock whose name contains tags, then opens a site whose lane uses that
// terminal and whose template has tags in its name. Reading all lanes meets the busy port, which
// brings the holder's name into the tool tips of two columns; the template's name goes into a
// label. The test is skipped where flock is not installed.
TEST_F(SiteTest, MarkupFromOutsideIsShownAsWritten)
{
    QTemporaryDir programs;
    const std::string flock = FlockNamed(programs.path(), "<h1>HOLDER<h1>");
    if (flock.empty())
        GTEST_SKIP() << "flock is not installed";
    const HeldTerminal held(flock);
    ASSERT_TRUE(held.held());
    createWindows();
    writeTemplate(QStringLiteral("<b>standard<b>.mvp"), FactoryTemplate());
    sitePath = writeFile(QStringLiteral("test.mvsite"),
                         QByteArray(kSiteFileHeader) +
                             "\nname = Test Site\ntemplate = <b>standard<b>.mvp\n\n[Lane 1]\n"
                             "port = " +
                             held.terminal.path().toUtf8() + "\n");
    chosenFile = sitePath;
    Form1->OpenSite1Click();
    window = Form1->findChild<SiteWindow *>();
    ASSERT_TRUE(window);
    ASSERT_TRUE(runAndWait(window->readAllButton()));

    const QString againstTip = window->table()->item(0, SiteWindow::ColumnAgainst)->toolTip();
    const QString linkTip = window->table()->item(0, SiteWindow::ColumnLink)->toolTip();
    EXPECT_TRUE(ShownTip(againstTip).contains("in use by <h1>HOLDER<h1> (pid"))
        << againstTip.toStdString();
    EXPECT_TRUE(ShownTip(linkTip).contains("in use by <h1>HOLDER<h1> (pid"))
        << linkTip.toStdString();
    // Without this flag the loop would pass when no label showed the template at all.
    bool headerSeen = false;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->text().contains("Template: <b>standard<b>.mvp"))
            continue;
        headerSeen = true;
        // QLabel's default, Qt::AutoText, would guess from the tags that the text is rich, so the
        // format has to be set explicitly.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_TRUE(headerSeen);
}

} // namespace
