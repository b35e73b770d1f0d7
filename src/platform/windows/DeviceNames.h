#pragma once
// The names Windows gives its devices in every folder: a file called "NUL",
// "com1.csv" or "LPT3 " is the device, whatever folder it is in.

#include <QString>

// Whether the last part of `path` is such a name: CON, PRN, AUX, NUL, COM1-9,
// LPT1-9 (also with the superscript digits ¹ ² ³), CONIN$, CONOUT$, in any case,
// with or without an extension, and with trailing blanks or dots. Also true for
// a path into the device namespace ("\\.\COM1", "//./pipe/x").
bool IsWindowsDeviceName(const QString &path);
