#pragma once

class QLineEdit;

// Limits what can be typed or pasted into `edit` to `maxChars` characters, while
// text the program sets stays whole (QLineEdit::setMaxLength would cut it: a
// three-digit value read from the controller must show in full in a two-character row).
void LimitTyping(QLineEdit *edit, int maxChars);
