// Every window the program can open, as a screen reader meets it through Qt's
// accessibility bridge: a window or a dialog, named by its title. A plain
// top-level widget would be announced as a nameless filler.
#include "WindowFixture.h"
#include "ui/HistoryDialog.h"
#include "ui/LineSettingsDialog.h"
#include "ui/ReviewDialog.h"
#include "ui/TraceWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QTimer>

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

    // The message box, shown for real: an alert, named by its caption.
    const MessagePresenter recording = SetMessagePresenter({});
    QAccessible::Role boxRole = QAccessible::NoRole;
    QString boxName;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
        boxRole = iface->role();
        boxName = iface->text(QAccessible::Name);
        if (auto *dialog = qobject_cast<QDialog *>(box))
            dialog->reject();
    });
    ShowMessage(QStringLiteral("text"));
    SetMessagePresenter(recording);
    EXPECT_EQ(boxRole, QAccessible::AlertMessage);
    EXPECT_EQ(boxName, QStringLiteral("Morvalin"));
}

} // namespace
