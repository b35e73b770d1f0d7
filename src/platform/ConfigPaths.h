#pragma once
// Where the program and its simulator keep per-user files.

#include <QString>

// $XDG_CONFIG_HOME/morvalin, or ~/.config/morvalin when the variable is unset,
// empty or relative.
QString MorvalinConfigDir();

// Creates `dir` and its missing parents with mode 0700 (the settings and port
// links are the user's own); true when it is a folder afterwards.
bool MakePrivateFolder(const QString &dir);
