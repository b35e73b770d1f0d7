#pragma once
// The file dialogs of the program's own commands: parameter sets, sites, visit
// reports, the line trace and the live angle's readings. Each kind starts where the technician
// last saved or opened a file of that kind (remembered per user in the settings
// folder), a save suggests a name of the port and the day, and a name typed
// without an extension gets the kind's.

#include <QDate>
#include <QString>

#include <functional>

class QWidget;

enum class FileKind { Parameters, Site, Report, Trace, AngleReadings };
enum class FileChoice { Open, Save };

// What a file dialog is asked for.
struct FileRequest {
    FileKind kind = FileKind::Parameters;
    FileChoice choice = FileChoice::Open;
    QString title;
    QString folder;        // where it starts
    QString suggestedName; // a save's name offered; empty for an open
};

// Asks for a file name per `request`; empty: cancelled. Tests replace it so that
// no file dialog is ever shown.
using FileNameChooser = std::function<QString(QWidget *parent, const FileRequest &request)>;
FileNameChooser SetFileNameChooser(FileNameChooser chooser);

// Asks for a file of `kind` to open or save; `port` names the suggested file of
// a save. The chosen file's folder is remembered for the kind; a saved name
// without an extension gets the kind's. Empty when cancelled.
QString ChooseFile(QWidget *parent, FileKind kind, FileChoice choice, const QString &title,
                   const QString &port = QString());

// A save of a site's visit report: it starts beside the site file (where the
// site has one and its folder is there, else as ChooseFile does) and suggests
// SiteReportFileName. The rest as ChooseFile.
QString ChooseSiteReportFile(QWidget *parent, const QString &title, const QString &siteName,
                             const QString &sitePath);

// "mvp", "mvsite", "pdf" (a report's first format), "txt", "csv".
QString FileSuffix(FileKind kind);
// "COM1-2026-12-16.mvp"; without a port, "morvalin-2026-12-16.mvp".
QString SuggestedFileName(FileKind kind, const QString &port, const QDate &day);
// "Stadium North-2026-12-16.pdf": the site's name with what a file name cannot
// hold on either system taken out (separators, reserved and control
// characters, leading dots, trailing dots and blanks); "morvalin-…" when
// nothing is left.
QString SiteReportFileName(const QString &siteName, const QDate &day);
// The folder the last file of `kind` was saved or opened in, while it is there;
// else the home folder.
QString StartFolder(FileKind kind);
// Remembers the folder of `filePath` as the start of the next dialog of `kind`.
// False when the settings folder could not be written (the dialog then starts
// where it did before; nothing else depends on it).
bool RememberFolder(FileKind kind, const QString &filePath);
