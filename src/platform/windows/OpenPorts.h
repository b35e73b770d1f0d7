#pragma once
// The devices this process holds open: Windows refuses a second opener without
// saying who it is, so a probe of a port the program itself holds must know it
// without trying.

#include <QString>

void NoteDeviceOpen(const QString &devicePath, bool open);
bool DeviceOpenHere(const QString &devicePath);
