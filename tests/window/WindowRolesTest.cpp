// Every window the program can open, as a screen reader meets it through Qt's
// accessibility bridge: a window or a dialog, named by its title. A plain
// top-level widget would be announced as a nameless filler.
#include "WindowFixture.h"
#include "ui/FileDialogs.h"
#include "ui/HistoryDialog.h"
#include "ui/LineSettingsDialog.h"
#include "ui/ReviewDialog.h"
#include "ui/SiteEditDialog.h"
#include "ui/SiteReviewDialog.h"
#include "ui/SiteWindow.h"
#include "ui/TraceWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace
{

class WindowRolesTest : public WindowTest
{
  protected:
    void expectWindow(QWidget *w, QAccessible::Role role)
    {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isWindow()) << w->objectName().toStdString();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(iface, nullptr) << w->objectName().toStdString();
        EXPECT_EQ(iface->role(), role)
            << w->objectName().toStdString() << " is announced as role " << iface->role();
        EXPECT_FALSE(w->windowTitle().isEmpty()) << w->objectName().toStdString();
        EXPECT_EQ(iface->text(QAccessible::Name), w->windowTitle())
            << w->objectName().toStdString();
    }
};

// How the modal window that `show` opens is announced; it is then closed.
struct Announced {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
};

Announced whileModal(const std::function<void()> &show)
{
    Announced seen;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(iface, nullptr);
        seen.role = iface->role();
        seen.name = iface->text(QAccessible::Name);
        if (auto *dialog = qobject_cast<QDialog *>(box))
            dialog->reject();
    });
    show();
    return seen;
}

TEST_F(WindowRolesTest, EveryWindowIsAWindowOrADialogNamedByItsTitle)
{
    startConnected();
    expectWindow(Form1, QAccessible::Window);
    expectWindow(Form2, QAccessible::Dialog);
    expectWindow(Form3, QAccessible::Dialog);

    Form1->LiveAngle1Click();
    expectWindow(Form1->LiveAngle, QAccessible::Window);
    Form1->LineTrace1Click();
    expectWindow(Form1->LineTrace, QAccessible::Window);

    LineSettingsDialog settings(Form1->Port.Dcb(), ProbePort(QStringLiteral("COM1")), Form1);
    expectWindow(&settings, QAccessible::Dialog);
    std::array<QString, kRowCount> texts;
    ReviewDialog review(texts, standardParameterSet(), QStringLiteral("Standard values"), Form1);
    expectWindow(&review, QAccessible::Dialog);
    HistoryDialog history(History(config->dataDir()), QString(), Form1);
    expectWindow(&history, QAccessible::Dialog);

    // A site's window, its editor and the review of its template.
    Site site;
    site.name = QStringLiteral("Stadium North");
    SiteWindow siteWindow(site);
    expectWindow(&siteWindow, QAccessible::Window);
    SiteEditDialog siteEditor(site, &siteWindow);
    expectWindow(&siteEditor, QAccessible::Dialog);
    SiteReviewDialog siteReview(site.name, {}, &siteWindow);
    expectWindow(&siteReview, QAccessible::Dialog);

    // The boxes and the file dialog, shown for real. A message box is an alert,
    // named by its caption; a question too, as Qt's bridge announces every box.
    const MessagePresenter recording = SetMessagePresenter({});
    const Announced message = whileModal([] { ShowMessage(QStringLiteral("text")); });
    SetMessagePresenter(recording);
    EXPECT_EQ(message.role, QAccessible::AlertMessage);
    EXPECT_EQ(message.name, QStringLiteral("Morvalin"));

    const QuestionAsker answering = SetQuestionAsker({});
    const Announced question = whileModal([] { AskYesNo(QStringLiteral("text?")); });
    SetQuestionAsker(answering);
    EXPECT_EQ(question.role, QAccessible::AlertMessage);
    EXPECT_EQ(question.name, QStringLiteral("Morvalin"));

    const FileNameChooser choosing = SetFileNameChooser({});
    const Announced file = whileModal([] {
        ChooseFile(Form1, FileKind::Parameters, FileChoice::Open,
                   QStringLiteral("Open Parameters"));
    });
    SetFileNameChooser(choosing);
    EXPECT_EQ(file.role, QAccessible::Dialog);
    EXPECT_EQ(file.name, QStringLiteral("Open Parameters"));
}

} // namespace
