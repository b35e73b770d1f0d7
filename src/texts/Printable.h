#pragma once
// Text from outside the program (a process name from /proc, a link's target, the
// strings a USB adapter reports about itself, a name typed in a file) reaches
// terminals and windows. A control character in it would be run by the terminal
// (clear the screen, set the title, move the cursor) or turn the text around
// (bidirectional overrides); shown escaped, as "\x1b" or "\u202e", it can only
// be read.

#include <QString>

// One outside string on a line of its own kind: every control character
// escaped, line breaks too.
[[nodiscard]] QString PrintableField(const QString &text);

// Whole lines of output: the same, but line breaks and tabs stay what they are.
[[nodiscard]] QString PrintableLines(const QString &text);

// Whether `text` has anything PrintableField would escape.
[[nodiscard]] bool HasControls(const QString &text);
