#pragma once
// The names of the C library's error numbers, as <errno.h> spells them
// ("ENOENT"), for what machines read: a number's meaning differs between
// systems and its description between languages, the name does neither. The
// table is the program's own, so that every build gives the same names.

#include <QString>

// The name of `error`; nullptr for 0, a negative number or one not known.
const char *ErrnoName(int error);

// The name, or the number in decimal where there is none.
QString ErrnoNameOrNumber(int error);
