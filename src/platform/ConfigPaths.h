#pragma once

#include <QString>

// $XDG_CONFIG_HOME/morvalin, or ~/.config/morvalin when the variable is unset or empty.
QString MorvalinConfigDir();
