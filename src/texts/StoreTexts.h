#pragma once
// The texts about the settings store that the technician reads: why the
// registry file cannot be used (context "StoreTexts"). The store's own messages
// ("Invalid data type for '...'") are the class library's and stay as they are.

#include "platform/RegistryFile.h"

#include <QString>

#include <exception>

// The file, the line where there is one, what is wrong, and what helps.
QString RegistryFileErrorText(const RegistryFileError &error);

// What an exception that reached a handler says to the technician: a settings
// file's fault in words, any other exception's own message.
QString ExceptionText(const std::exception &error);
