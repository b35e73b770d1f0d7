// How the main window is laid out once start-up has built it: places, tab order,
// hints, the menu and the controls the test cycle keeps switched off.
#include "WindowFixture.h"

#include "platform/Timer.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <utility>

namespace
{

// SetUp() builds the windows but does not call startConnected(), so the tests see the form as
// start-up leaves it, before a line to a controller comes into play. SetUp() runs again for each
// test, so a test may show the window or move the focus without disturbing the next one.
class MainWindowDesignTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        createWindows();
    }
    // The search goes through all descendants of the form and gives null when no widget carries
    // the name, so a caller that is not sure of a name has to check the result first.
    QWidget *widget(const QString &name) const { return Form1->findChild<QWidget *>(name); }
};

TEST_F(MainWindowDesignTest, RowsStandOnTheirDesignedGrid)
{
    // Rows count from 0, labels and edits from 1. Rows are 24 pixels apart and a label sits 8
    // pixels below the top of its edit: row 18 has label(19) at y = 8 + 24 * 18 = 440 and edit(19)
    // at y = 432. Label sizes are left open.
    for (int row = 0; row < 19; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(label(row + 1)->pos(), QPoint(24, 8 + 24 * row));
        EXPECT_EQ(edit(row + 1)->geometry(), QRect(464, 24 * row, 41, 21));
        // The second column, labels 21 to 36, runs beside rows 0 to 15 only. Its last label, 36,
        // belongs to row 15 and stands at y = 8 + 24 * 15 = 368.
        if (row < 16) {
            EXPECT_EQ(label(21 + row)->pos(), QPoint(400, 8 + 24 * row));
        }
    }
}

TEST_F(MainWindowDesignTest, OtherControlsStandWhereDesigned)
{
    struct Place {
        const char *name;
        QRect rect;
    };
    // The buttons are listed from top to bottom of the window, which is not the order of their
    // numbers. Both place and size must match.
    const Place places[] = {
        {"Button1", {528, 0, 57, 25}},     {"Button2", {528, 32, 57, 25}},
        {"Button5", {528, 64, 57, 25}},    {"Button6", {528, 96, 57, 25}},
        {"Button8", {528, 128, 57, 25}},   {"Button4", {528, 160, 57, 25}},
        {"Button3", {528, 200, 57, 25}},   {"Button9", {528, 248, 57, 25}},
        {"Button10", {528, 280, 57, 25}},  {"Button7", {528, 344, 57, 25}},
        {"CheckBox1", {528, 384, 65, 17}}, {"Edit20", {24, 472, 25, 21}},
        {"Button11", {240, 472, 137, 25}}, {"Button12", {400, 472, 129, 25}},
    };
    for (const Place &p : places) {
        QWidget *w = widget(QString::fromLatin1(p.name));
        // A missing control ends the test here, because the next line would use a null pointer.
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->geometry(), p.rect) << p.name;
    }
    EXPECT_EQ(widget("Label20")->pos(), QPoint(56, 480));
}

TEST_F(MainWindowDesignTest, CaptionsOfTheButtons)
{
    // The position in the array is the button number less one, so captions[7] belongs to Button8.
    // The texts are narrow strings, which is why they go through fromUtf8 before they are
    // compared.
    const char *captions[] = {"Читать", "Записать", "! Сохр.",        "Тек. угол",
                              "RAM",    "Очистить", "Соедин.",        "Стандарт.",
                              "Вход",   "Выход",    "Запустить цикл", "Остановить цикл"};
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(button(n)->text(), QString::fromUtf8(captions[n - 1])) << "Button" << n;
    EXPECT_EQ(Form1->CheckBox1()->text(), "Калитка");
    EXPECT_FALSE(Form1->CheckBox1()->isChecked());
}

// Tab walks the designed order; switched-off controls are skipped.
TEST_F(MainWindowDesignTest, TabOrderAlternatesButtonsAndEdits)
{
    const QStringList designed = {
        "Button1", "Edit1",    "Button2",  "Edit2",    "Edit3",   "Button3", "Button4",
        "Edit4",   "Edit5",    "Edit6",    "Edit7",    "Edit8",   "Edit9",   "Edit10",
        "Edit11",  "Edit12",   "Edit13",   "Edit14",   "Button5", "Button6", "Button7",
        "Button8", "Edit15",   "Edit16",   "Edit17",   "Edit18",  "Edit19",  "CheckBox1",
        "Button9", "Button10", "Button11", "Button12", "Edit20"};

    QStringList chain;
    QWidget *start = button(1);
    // The focus chain is a ring, so coming back to the start ends the loop. It also holds widgets
    // that are not in the designed list; these are passed over by name. The start itself is not
    // visited and is therefore put in front afterwards.
    for (QWidget *w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
        if (designed.contains(w->objectName()))
            chain << w->objectName();
    }
    chain.prepend(start->objectName());
    EXPECT_EQ(chain, designed);

    // What a technician meets pressing Tab on the shown window.
    Form1->show();
    QApplication::setActiveWindow(Form1);
    // Without an active window focusWidget() may be null, and the walk below uses its result
    // directly.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    button(1)->setFocus();
    QStringList walked{QApplication::focusWidget()->objectName()};
    // Of the 33 designed controls, Button9 to Button12 and Edit20 are off, which leaves at most 28
    // stops, so 30 presses are enough to come round to Button1. If focus never returns there, the
    // limit ends the walk and the comparison fails.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == button(1))
            break;
        walked << QApplication::focusWidget()->objectName();
    }
    QStringList enabled;
    for (const QString &name : designed) {
        if (widget(name)->isEnabled())
            enabled << name;
    }
    // The expected list is taken from the window's own enabled states, so controls switched off by
    // mistake would vanish from both lists. This fixed beginning catches that for the first eight.
    EXPECT_EQ(enabled.mid(0, 8), (QStringList{"Button1", "Edit1", "Button2", "Edit2", "Edit3",
                                              "Button3", "Button4", "Edit4"}));
    EXPECT_EQ(walked, enabled);
}

TEST_F(MainWindowDesignTest, HintsOnTheListedButtonsAndCaptionsStayUpEightSeconds)
{
    // The "a" of "Зaгрузить" is the Latin letter; Button8's hint ends in a blank.
    const std::pair<int, QString> buttons[] = {
        {1, QStringLiteral("Прочитать параметры из RAM турникета")},
        {2, QStringLiteral("Записать значения параметров в RAM турникета")},
        {5, QStringLiteral("З") + QLatin1Char('a') +
                QStringLiteral("грузить параметры из EEPROM в RAM")},
        {6, QStringLiteral("Очистить экран")},
        {8, QStringLiteral("Стандартные установки турникета ")},
        {4, QStringLiteral("Прочитать значение текущиго угла")},
        {3, QStringLiteral("Загрузить параметры из RAM в EEPROM")},
        {9, QStringLiteral("Команда \"Разрешение на вход\"")},
        {10, QStringLiteral("Команда \"Разрешение на выход\"")},
    };
    for (const auto &[n, hint] : buttons) {
        EXPECT_EQ(button(n)->toolTip(), hint) << "Button" << n;
        EXPECT_EQ(button(n)->toolTipDuration(), 8000) << "Button" << n;
    }
    // Labels 1 to 16 must all have a hint, but only those of labels 1 and 12 are compared letter
    // by letter below.
    for (int n = 1; n <= 16; ++n) {
        EXPECT_FALSE(label(n)->toolTip().isEmpty()) << "Label" << n;
        EXPECT_EQ(label(n)->toolTipDuration(), 8000) << "Label" << n;
    }
    EXPECT_EQ(label(1)->toolTip(),
              "Угол между нулевым положением датчика и горизонтальным положением верхнего бруса");
    // The "c" of "cек." is the Latin letter.
    EXPECT_EQ(label(12)->toolTip(),
              QStringLiteral("Время (") + QLatin1Char('c') +
                  QStringLiteral("ек.) между получением команды на проход и отменой этой "
                                 "команды, если проход не состоялся"));

    // Everything without a hint, the form included. Labels 17 to 36 take in the three gate rows,
    // the caption of the period and the whole second column.
    QList<QWidget *> silent = {button(7), button(11), button(12), Form1->CheckBox1(), Form1};
    for (int n = 1; n <= 20; ++n)
        silent << edit(n);
    for (int n = 17; n <= 36; ++n)
        silent << label(n);
    for (QWidget *w : silent)
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
}

TEST_F(MainWindowDesignTest, TestCycleControlsAreOffAndThePeriodIsTen)
{
    for (int n = 9; n <= 12; ++n)
        EXPECT_FALSE(button(n)->isEnabled()) << "Button" << n;
    EXPECT_FALSE(edit(20)->isEnabled());
    EXPECT_EQ(edit(20)->text(), "10");
    EXPECT_EQ(label(20)->text(), "Длительность цикла, с");
    // Switched-off buttons alone would not prove that the cycle is idle, so the timer and both
    // state flags are checked as well.
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(CycleState().CycleRunning, 0);
    EXPECT_EQ(CycleState().RestorePending, 0);
}

TEST_F(MainWindowDesignTest, MenuItems)
{
    QMenuBar *bar = Form1->menuBar();
    auto *file = Form1->findChild<QMenu *>("File1");
    auto *view = Form1->findChild<QMenu *>("View1");
    auto *help = Form1->findChild<QMenu *>("Help1");
    ASSERT_TRUE(file && view && help);
    ASSERT_EQ(bar->actions().size(), 3);
    // The menus are compared by their actions, not by title, so this proves the order on the bar
    // whatever the captions say.
    EXPECT_EQ(bar->actions()[0], file->menuAction());
    EXPECT_EQ(bar->actions()[1], view->menuAction());
    EXPECT_EQ(bar->actions()[2], help->menuAction());
    EXPECT_EQ(file->title(), "&File");
    EXPECT_EQ(view->title(), "&View");
    EXPECT_EQ(help->title(), "&Help");

    // The designed items, with the parameter set commands and "Open Site..."
    // between "Connect To Port" and the separator.
    const QList<QAction *> fileItems = file->actions();
    // The size must be right before the items are indexed. Items 1 to 5 are covered only by this
    // count and by the shortcut check at the end.
    ASSERT_EQ(fileItems.size(), 9);
    EXPECT_EQ(fileItems[0]->objectName(), "ConnectToPort1");
    EXPECT_EQ(fileItems[0]->text(), "Connect To Port");
    EXPECT_EQ(fileItems[6]->objectName(), "OpenSite1");
    EXPECT_EQ(fileItems[7]->objectName(), "N1");
    EXPECT_TRUE(fileItems[7]->isSeparator());
    EXPECT_EQ(fileItems[8]->objectName(), "Exit1");
    EXPECT_EQ(fileItems[8]->text(), "E&xit");

    const QList<QAction *> viewItems = view->actions();
    ASSERT_EQ(viewItems.size(), 3);
    EXPECT_EQ(viewItems[0]->objectName(), "LineTrace1");
    EXPECT_EQ(viewItems[0]->text(), "Line &Trace...");
    EXPECT_EQ(viewItems[1]->objectName(), "LiveAngle1");
    EXPECT_EQ(viewItems[1]->text(), "Live &Angle...");
    EXPECT_EQ(viewItems[2]->objectName(), "PassTest1");
    EXPECT_EQ(viewItems[2]->text(), "&Pass Test...");

    const QList<QAction *> helpItems = help->actions();
    ASSERT_EQ(helpItems.size(), 1);
    EXPECT_EQ(helpItems[0]->objectName(), "About1");
    EXPECT_EQ(helpItems[0]->text(), "&About...");

    // The letters marked with "&" are mnemonics of the menu texts and do not count as shortcuts,
    // so "E&xit" still passes.
    for (QAction *a : fileItems + viewItems + helpItems)
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
}

// The menus drop down in the window's designed 8-point face, not in the larger
// one a desktop gives its menus.
TEST_F(MainWindowDesignTest, MenusAreInTheWindowsFont)
{
    const QFont window = Form1->font();
    EXPECT_EQ(window.pointSize(), 8);
    // QFontInfo gives the family really in use after font substitution, so the comparison also
    // holds on a machine that lacks the requested face.
    EXPECT_EQ(QFontInfo(Form1->menuBar()->font()).family(), QFontInfo(window).family());
    EXPECT_EQ(Form1->menuBar()->font().pointSize(), 8);
    const QList<QMenu *> menus = Form1->menuBar()->findChildren<QMenu *>();
    // The count keeps the loop from passing on an empty list, and since the search is recursive,
    // an added submenu would change it too.
    ASSERT_EQ(menus.size(), 3);
    for (QMenu *menu : menus) {
        EXPECT_EQ(QFontInfo(menu->font()).family(), QFontInfo(window).family())
            << menu->objectName().toStdString();
        EXPECT_EQ(menu->font().pointSize(), 8) << menu->objectName().toStdString();
    }
}

} // namespace
