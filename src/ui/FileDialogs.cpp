#include "ui/FileDialogs.h"

#include "controller/ParameterSet.h"
#include "controller/SiteFile.h"
#include "platform/AtomicFile.h"
#include "platform/ConfigPaths.h"
#include "platform/SmallFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>

namespace
{

// One line per kind, "kind=folder", the folder percent-encoded so that no name
// can break the line.
QString foldersFile()
{
    return MorvalinConfigDir() + QStringLiteral("/folders");
}

QString keyOf(FileKind kind)
{
    switch (kind) {
    case FileKind::Parameters:
        return QStringLiteral("parameters");
    case FileKind::Site:
        return QStringLiteral("site");
    case FileKind::Report:
        return QStringLiteral("report");
    case FileKind::Trace:
        return QStringLiteral("trace");
    case FileKind::AngleReadings:
        return QStringLiteral("angle-readings");
    }
    return {};
}

// Small and the user's own; anything unreadable is as if nothing was remembered.
constexpr qint64 kFoldersMaxBytes = 64 * 1024;

QMap<QString, QString> readFolders()
{
    QMap<QString, QString> folders;
    // A FIFO or a device planted under the name is never read, nor waited on.
    const SmallFileRead read = ReadSmallFile(foldersFile(), kFoldersMaxBytes);
    if (!read.ok())
        return folders;
    const QList<QByteArray> lines = read.bytes.left(kFoldersMaxBytes).split('\n');
    for (const QByteArray &line : lines) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            folders.insert(QString::fromUtf8(line.left(eq)),
                           QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(eq + 1))));
    }
    return folders;
}

// The filters a dialog of `kind` offers, the first chosen; each filter's
// suffix is the one its first pattern names.
QStringList filtersOf(FileKind kind)
{
    const QString all = QCoreApplication::translate("FileDialogs", "All files (*)");
    switch (kind) {
    case FileKind::Parameters:
        return {QCoreApplication::translate("FileDialogs", "Morvalin parameters (*.mvp)"), all};
    case FileKind::Site:
        return {QCoreApplication::translate("FileDialogs", "Morvalin sites (*.mvsite)"), all};
    case FileKind::Report:
        return {QCoreApplication::translate("FileDialogs", "PDF document (*.pdf)"),
                QCoreApplication::translate("FileDialogs", "Web page (*.html *.htm)"),
                QCoreApplication::translate("FileDialogs", "Spreadsheet, CSV (*.csv)")};
    case FileKind::Trace:
        return {QCoreApplication::translate("FileDialogs", "Text files (*.txt)"), all};
    case FileKind::AngleReadings:
        return {QCoreApplication::translate("FileDialogs", "CSV files (*.csv)"), all};
    }
    return {all};
}

// "pdf" of "PDF document (*.pdf)"; empty for "All files (*)".
QString suffixOfFilter(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([A-Za-z0-9]+)"));
    return pattern.match(filter).captured(1);
}

QString chooseWithDialog(QWidget *parent, const FileRequest &request)
{
    const QStringList filters = filtersOf(request.kind);
    QFileDialog dialog(parent, request.title, request.folder, filters.join(QStringLiteral(";;")));
    if (request.choice == FileChoice::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(FileSuffix(request.kind));
        dialog.selectFile(request.suggestedName);
        // A name typed without a suffix takes the one of the filter chosen (a
        // report is a PDF, a web page or a CSV file by its name alone).
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, kind = request.kind](const QString &filter) {
                             const QString suffix = suffixOfFilter(filter);
                             dialog.setDefaultSuffix(suffix.isEmpty() ? FileSuffix(kind) : suffix);
                         });
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().constFirst()
               : QString();
}

FileNameChooser &chooser()
{
    static FileNameChooser c;
    return c;
}

} // namespace

FileNameChooser SetFileNameChooser(FileNameChooser c)
{
    FileNameChooser old = std::move(chooser());
    chooser() = std::move(c);
    return old;
}

QString FileSuffix(FileKind kind)
{
    switch (kind) {
    case FileKind::Parameters:
        return QLatin1String(kParameterSetSuffix);
    case FileKind::Site:
        return QLatin1String(kSiteFileSuffix);
    case FileKind::Report:
        return QStringLiteral("pdf");
    case FileKind::Trace:
        return QStringLiteral("txt");
    case FileKind::AngleReadings:
        return QStringLiteral("csv");
    }
    return {};
}

QString SuggestedFileName(FileKind kind, const QString &port, const QDate &day)
{
    // A port given as a path or an address is named by its last part.
    QString name = port.section(QRegularExpression(QStringLiteral("[/:]")), -1, -1);
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("morvalin");
    return QStringLiteral("%1-%2.%3").arg(name, day.toString(Qt::ISODate), FileSuffix(kind));
}

QString StartFolder(FileKind kind)
{
    const QString folder = readFolders().value(keyOf(kind));
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

bool RememberFolder(FileKind kind, const QString &filePath)
{
    QMap<QString, QString> folders = readFolders();
    folders.insert(keyOf(kind), QFileInfo(filePath).absolutePath());
    if (!MakePrivateFolder(MorvalinConfigDir()))
        return false;
    QByteArray text;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        text += it.key().toUtf8() + '=' + it.value().toUtf8().toPercentEncoding("/") + '\n';
    return WriteFileAtomically(foldersFile(), text, 0600).ok();
}

QString SiteReportFileName(const QString &siteName, const QDate &day)
{
    QString name;
    for (const QChar c : siteName.simplified()) {
        // Windows refuses these in a name, and '/' is the separator here; a
        // control or a format character (a bidirectional override) would make
        // the name read otherwise than it is.
        if (QStringLiteral("<>:\"/\\|?*").contains(c) || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format)
            continue;
        name += c;
    }
    while (name.startsWith(u'.') || name.startsWith(u' '))
        name.remove(0, 1);
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("morvalin");
    return QStringLiteral("%1-%2.%3")
        .arg(name, day.toString(Qt::ISODate), FileSuffix(FileKind::Report));
}

namespace
{

QString choose(QWidget *parent, const FileRequest &request)
{
    QString path = chooser() ? chooser()(parent, request) : chooseWithDialog(parent, request);
    if (path.isEmpty())
        return path;
    if (request.choice == FileChoice::Save && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + FileSuffix(request.kind);
    // Where it starts next time is a convenience: a settings folder that cannot
    // be written costs only that.
    RememberFolder(request.kind, path);
    return path;
}

} // namespace

QString ChooseFile(QWidget *parent, FileKind kind, FileChoice choice, const QString &title,
                   const QString &port)
{
    FileRequest request;
    request.kind = kind;
    request.choice = choice;
    request.title = title;
    request.folder = StartFolder(kind);
    if (choice == FileChoice::Save)
        request.suggestedName = SuggestedFileName(kind, port, QDate::currentDate());
    return choose(parent, request);
}

QString ChooseSiteReportFile(QWidget *parent, const QString &title, const QString &siteName,
                             const QString &sitePath)
{
    FileRequest request;
    request.kind = FileKind::Report;
    request.choice = FileChoice::Save;
    request.title = title;
    const QFileInfo site(sitePath);
    request.folder = !sitePath.isEmpty() && site.absoluteDir().exists() ? site.absolutePath()
                                                                        : StartFolder(request.kind);
    request.suggestedName = SiteReportFileName(siteName, QDate::currentDate());
    return choose(parent, request);
}
