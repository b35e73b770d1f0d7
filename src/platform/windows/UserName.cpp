/*
 * Finds a name for the current user: the display name, else the account name, else the USERNAME
 * variable.
 */
#include "platform/UserName.h"

#include <windows.h>

#define SECURITY_WIN32
#include <secext.h>

QString CurrentUserName()
{
    wchar_t buffer[512] = {};
    ULONG size = 511;
    if (GetUserNameExW(NameDisplay, buffer, &size) && size > 0)
        return QString::fromWCharArray(buffer, static_cast<int>(size));
    DWORD length = 511;
    // This length counts the closing null, so 1 means an empty name.
    if (GetUserNameW(buffer, &length) && length > 1)
        return QString::fromWCharArray(buffer, static_cast<int>(length - 1));
    return qEnvironmentVariable("USERNAME");
}
