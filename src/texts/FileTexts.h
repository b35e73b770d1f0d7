#pragma once
// The texts about parameter set files, the history and saved files that the
// technician reads. Like the program's other messages they are Russian; each
// goes through QCoreApplication::translate (context "FileTexts").

#include "controller/History.h"
#include "controller/ParameterSet.h"
#include "platform/AtomicFile.h"

#include <QString>

// Names the source (file and line, argument, or row) and the fault.
QString ParameterSetErrorText(const ParameterSetError &error);
// Why a FIFO, a device or a socket was not opened as a file of ours.
QString NotAFileReason();

// "History not recorded: " and the reason; an old entry that stays is said alone.
QString HistoryFailureText(const HistoryFailure &failure);

// Why a file could not be written: the system's reason.
QString WriteFailureReason(const AtomicWriteResult &result);

// A saved view (trace, readings) that could not be written to `path`.
QString SaveFailedText(const QString &path, const AtomicWriteResult &result);
