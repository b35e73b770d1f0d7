#pragma once
// Where the program and its simulator keep per-user files.

#include <QString>

// $XDG_CONFIG_HOME/morvalin, or ~/.config/morvalin when the variable is unset,
// empty or relative.
QString MorvalinConfigDir();

// $XDG_DATA_HOME/morvalin, or ~/.local/share/morvalin when the variable is
// unset, empty or relative.
QString MorvalinDataDir();

// Creates `dir` and its missing parents with mode 0700 (the settings, port links
// and history are the user's own); true when it is a folder afterwards, else
// errno says why.
bool MakePrivateFolder(const QString &dir);
