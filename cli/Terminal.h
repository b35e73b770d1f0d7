#pragma once
// A question to the technician at the terminal, for commands that change the
// controller only when asked to.

#include <QString>

// Standard input and standard error are both a terminal: someone can answer.
bool CanAsk();
// Writes `question` to standard error and reads a line from standard input:
// true for "y" or "yes" (or the translated word), false for anything else and
// for the end of input.
bool AskYes(const QString &question);
