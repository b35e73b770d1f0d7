#pragma once
// Text/number conversions with the rules the program's texts and messages use.

#include <QString>

// Leading blanks and a sign, then decimal digits, or hex digits after "$", "x" or
// "0x" (either case); nothing may follow. Anything else, the empty text and values
// outside the 32-bit signed range give `def`.
int StrToIntDef(const QString &text, int def);

// Signed decimal text without leading zeros.
QString IntToStr(long long value);
