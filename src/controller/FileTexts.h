#pragma once
// The texts of the history for the technician (those of a parameter set error
// come from ParameterSetError::message(), defined beside these).

#include <QString>

namespace FileText
{
// "История не записана: " and the reason.
QString historyNotRecorded(const QString &reason);
QString cannotMakeFolder(const QString &folder, const QString &reason);
QString cannotRemoveOldEntry(const QString &file);
QString noFreeEntryName();
QString cannotLinkEntry(const QString &folder, const QString &reason);
// Why a FIFO, a device or a socket cannot be opened as a set.
QString notARegularFile();
QString unexpected(const char *what);
// Why a folder cannot be opened as a set.
QString isAFolder();
} // namespace FileText
