#pragma once
// Every text a window shows, and the rules a text must keep in each language.
// The walk reads what a technician would read: window titles, labels, buttons,
// menus and their items, group titles, choices in lists, column headers and
// cells, tooltips, status tips, placeholders, the status bar, chart titles and
// legends. What an edit or a text view holds is data (a file's content, a
// value typed), not a text of the program, and is left out; so are the
// designed controls of the three designed windows, which read the same in
// every language.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

struct TextSpot {
    QString where; // "ReviewDialog > QPushButton 'apply' text"
    QString text;
};

// Every text shown by `root` and its children, the designed controls left out.
std::vector<TextSpot> WalkTexts(QWidget *root);
// Only the designed controls' texts, exactly as they are (mnemonics and spaces
// included).
std::vector<TextSpot> WalkDesignedTexts(QWidget *root);

// The texts of the designed windows: every string of res/*.ui and the designed
// messages, for telling a designed text from an added one.
const QStringList &DesignedTexts();
// A text that is designed wherever it shows: a designed Russian text, a
// transaction's message with its row caption, "COMn UNABLE!", the main
// window's caption.
bool IsDesignedText(const QString &text);

// What is left of `text` once the allowed Latin words are taken out (see the
// list in TextWalk.cpp), for finding English in a Russian text.
QString WithoutAllowedLatin(const QString &text);

// The rule of each language: in Russian no Latin letter outside the allowed
// words; in English no Cyrillic letter outside designed texts. Returns what
// breaks it, one line each; empty when all keep it.
QStringList RussianProblems(const std::vector<TextSpot> &spots);
QStringList EnglishProblems(const std::vector<TextSpot> &spots);
