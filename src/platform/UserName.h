#pragma once
// Who is running the program, as a person would read it.

#include <QString>

// The user's full name as the system keeps it, else the login name ($USER when
// the system has no entry), else the user's number.
QString CurrentUserName();
