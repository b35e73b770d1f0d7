#pragma once
// The command-line tool's own messages about ports, writes and files, which a
// port's run and a site's run share, in English through
// QCoreApplication::translate (context "CliTexts").

#include "platform/AtomicFile.h"
#include "platform/PortDevice.h"

#include <QString>

struct SitePortFailure;

namespace CliText
{
// The run was stopped by a signal before it ended.
QString Interrupted();
// "Port COM3 not open: " and why.
QString PortNotOpen(const QString &port, const QString &reason);
// "Port COM3 not open: " and why, in the words of the window's status bar.
QString OpenFailure(const QString &port, const SitePortFailure &failure);
// A write that stopped: no row was written, or these rows ("04, 09") were.
QString NothingWritten();
QString RowsWritten(const QString &rows);
// Rows ("04") whose write got no whole answer and that could not be read back:
// the controller may hold the value or not.
QString RowsNotKnown(const QString &rows);
// "M" went out and the line did not answer after it.
QString SaveNotConfirmed();
// After "M", "L" and a read: the EEPROM holds every row written; it did not take
// them (and the RAM was written again); or the read after "L" did not go through.
QString EepromVerified();
QString EepromRefused();
QString EepromNotChecked();
// A written row that read back otherwise ("04"); then all of them ("04, 09").
QString ReadBackOtherwise(const QString &row, int written, int read);
QString ReadBackWrong(const QString &rows);
// verify: the rows that differ ("04, 09").
QString RowsDiffer(const QString &rows);
// write or verify without a single row.
QString NoRows();
// Gate rows given without --gate.
QString GateRowsNeedGate();
// A file that cannot be written where it was asked for: a folder, or in a folder
// that does not exist.
QString CannotWriteFile(const QString &file, bool isFolder);
// `file`, an output the run would write, and why the writer would refuse it
// (CheckReplaceable); empty when nothing is in the way.
QString CannotWriteFile(const QString &file, const AtomicWriteResult &problem);
// The trace file did not open (the system's reason), or was not written whole.
QString TraceNotOpened(const QString &file, int systemError);
QString TraceFifoUnread(const QString &file);
QString TraceIncomplete(const QString &file);
// No --port and no port stored by the window.
QString NoPortChosen();
// The same line named twice.
QString SamePortTwice(const QString &first, const QString &second);
// --baud N where N is none of the standard rates; the run goes on at it.
QString UnusualBaudOption(int baud);
} // namespace CliText
