#pragma once
// The program's one way of telling the user something: a plain modal box with the
// text, one OK, no icon, caption "Morvalin", centred on the screen. Tests replace
// the presenter with a recorder so that no test ever blocks on a box.

#include <QString>
#include <functional>

using MessagePresenter = std::function<void(const QString &text)>;

void ShowMessage(const QString &text);

// Installs `presenter` (an empty one restores the real box); returns the previous.
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

// The box an exception escaping a handler ends in; the program goes on.
void ShowException(const QString &message);

// A question with Yes and No (No the default), caption "Morvalin"; true on Yes.
// Tests replace the asker with one that records the question and answers it.
using QuestionAsker = std::function<bool(const QString &text)>;
bool AskYesNo(const QString &text);
QuestionAsker SetQuestionAsker(QuestionAsker asker);

// `text` as a tooltip shows it, whatever it holds: Qt takes a tooltip that looks
// like markup for rich text, and names, reasons and device strings come from
// outside ("<h1>HOLDER</h1>" would be a heading). Empty for no tooltip.
QString PlainTipText(const QString &text);
