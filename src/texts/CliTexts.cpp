#include "texts/CliTexts.h"

#include "controller/SiteRun.h"
#include "texts/FileTexts.h"
#include "texts/PortTexts.h"
#include "texts/SiteTexts.h"
#include "texts/SystemTexts.h"

#include <QCoreApplication>

#include <cerrno>

namespace CliText
{

QString Interrupted()
{
    return QCoreApplication::translate("CliTexts", "Interrupted.");
}

QString PortNotOpen(const QString &port, const QString &reason)
{
    //: %1: the port; %2: why it did not open
    return QCoreApplication::translate("CliTexts", "Port %1 not open: %2").arg(port, reason);
}

QString OpenFailure(const QString &port, const SitePortFailure &failure)
{
    return PortNotOpen(port, PortNotOpenText(failure.network, failure.reason, failure.probe));
}

QString NothingWritten()
{
    return QCoreApplication::translate("CliTexts", "No parameter was written.");
}

QString RowsWritten(const QString &rows)
{
    //: %1: row numbers, e.g. "04, 09"
    return QCoreApplication::translate("CliTexts", "Parameters written: %1").arg(rows);
}

QString RowsNotKnown(const QString &rows)
{
    //: %1: rows whose write got no whole answer and could not be read back, e.g. "04"
    return QCoreApplication::translate("CliTexts", "Not known whether written: %1").arg(rows);
}

QString SaveNotConfirmed()
{
    return QCoreApplication::translate("CliTexts",
                                       "No answer after \"M\": the save is not confirmed.");
}

QString EepromVerified()
{
    return QCoreApplication::translate("CliTexts",
                                       "EEPROM verified: read back as written after \"L\".");
}

QString EepromRefused()
{
    return QCoreApplication::translate(
        "CliTexts",
        "The EEPROM did not take the values: after \"L\" they read back otherwise. They were "
        "written to the RAM again; not saved.");
}

QString EepromNotChecked()
{
    return QCoreApplication::translate(
        "CliTexts", "Saved, but the EEPROM check after \"L\" did not go through.");
}

QString ReadBackOtherwise(const QString &row, int written, int read)
{
    //: %1: a row number; %2: the value written; %3: the value read back
    return QCoreApplication::translate("CliTexts", "%1: wrote %2, read back %3")
        .arg(row)
        .arg(written)
        .arg(read);
}

QString ReadBackWrong(const QString &rows)
{
    //: %1: row numbers, e.g. "04, 09"
    return QCoreApplication::translate("CliTexts", "Other values read back: %1").arg(rows);
}

QString RowsDiffer(const QString &rows)
{
    //: %1: row numbers, e.g. "04, 09"
    return QCoreApplication::translate("CliTexts", "Parameters that differ: %1").arg(rows);
}

QString NoRows()
{
    return QCoreApplication::translate("CliTexts", "No parameter given.");
}

QString GateRowsNeedGate()
{
    return QCoreApplication::translate("CliTexts",
                                       "Rows 16–18 (for the gate) are sent only with --gate.");
}

QString CannotWriteFile(const QString &file, bool isFolder)
{
    //: %1: the file asked for
    return (isFolder ? QCoreApplication::translate("CliTexts",
                                                   "%1: cannot write the file: it is a folder")
                     //: %1: the file asked for
                     : QCoreApplication::translate("CliTexts",
                                                   "%1: cannot write the file: no such folder"))
        .arg(file);
}

QString CannotWriteFile(const QString &file, const AtomicWriteResult &problem)
{
    if (problem.ok())
        return {};
    if (problem.stage == AtomicWriteResult::Stage::Create &&
        (problem.error == EISDIR || problem.error == ENOENT))
        return CannotWriteFile(file, problem.error == EISDIR);
    //: %1: the file asked for; %2: why it cannot be written
    return QCoreApplication::translate("CliTexts", "%1: cannot write the file: %2")
        .arg(file, WriteFailureReason(problem));
}

QString TraceNotOpened(const QString &file, int systemError)
{
    //: %1: the trace file; %2: the system's reason
    return QCoreApplication::translate("CliTexts", "%1: cannot open the file: %2")
        .arg(file, SystemErrorText(systemError));
}

QString TraceFifoUnread(const QString &file)
{
    //: %1: the trace file, a FIFO (named pipe) no program has open for reading
    return QCoreApplication::translate("CliTexts",
                                       "%1: a FIFO that no program reads; nothing was sent")
        .arg(file);
}

QString TraceIncomplete(const QString &file)
{
    //: %1: the trace file
    return QCoreApplication::translate("CliTexts", "%1: the trace was not written in full")
        .arg(file);
}

QString NoPortChosen()
{
    return QCoreApplication::translate("CliTexts",
                                       "No port chosen: give --port or choose a port in Morvalin.");
}

QString SamePortTwice(const QString &first, const QString &second)
{
    //: %1 and %2: two names of one port, e.g. COM1 and /dev/ttyUSB0
    return QCoreApplication::translate("CliTexts", "%1 and %2: the same port is given twice.")
        .arg(first, second);
}

QString UnusualBaudOption(int baud)
{
    //: %1: "960 baud is not a standard rate"
    return QCoreApplication::translate("CliTexts", "--baud: %1; the line is set to it all the same")
        .arg(UnusualBaudText(baud));
}

} // namespace CliText
