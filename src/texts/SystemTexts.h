#pragma once
// The system's reasons (an error number from a file, a device or a connection)
// as the technician reads them, in the language the program speaks (context
// "SystemTexts"). What machines read carries the number's name instead
// (platform/ErrnoName.h).

#include <QString>

// The reason `error` stands for, e.g. "No such file or directory".
QString SystemErrorText(int error);
