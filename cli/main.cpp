// morvalin-cli: the controller from a shell, on one line or on many at once.

#include "CliOptions.h"
#include "CliText.h"
#include "Console.h"
#include "JobReport.h"
#include "PortRun.h"
#include "PortsList.h"
#include "SetFile.h"
#include "SiteCli.h"
#include "StopSignal.h"
#include "texts/Language.h"

#include "controller/Serialport.h"
#include "controller/Trace.h"
#include "platform/BaudRates.h"
#include "platform/ConsoleOutput.h"
#include "platform/NetPort.h"
#include "platform/OutputStream.h"
#include "platform/PortDevice.h"
#include "platform/Registry.h"
#include "platform/StopSignals.h"
#include "report/PdfModule.h"
#include "texts/CliTexts.h"
#include "texts/StoreTexts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

#ifndef MORVALIN_VERSION
#define MORVALIN_VERSION "unknown"
#endif

namespace
{

void usageError(const QString &why)
{
    std::fprintf(stderr, "morvalin-cli: %s\n%s\n", PrintableLines(why).toUtf8().constData(),
                 Cli::tr("Try 'morvalin-cli --help'.").toUtf8().constData());
}

void error(const QString &message)
{
    std::fprintf(stderr, "%s\n", PrintableLines(message).toUtf8().constData());
}

// What the window stored: its port and line settings. Read only: the key is
// looked for in the file first, because the store's own reader creates a
// missing key.
struct StoredConnection {
    QString port; // empty: none stored
    DCB dcb{};    // BaudRate 0: none stored
    QString error;
};

StoredConnection loadStore()
{
    StoredConnection stored;
    try {
        if (!RegistryKeyExists(kStoreKeyPath))
            return stored;
        TSerialPort reader;
        reader.LoadDcb(kStoreKeyPath);
        stored.dcb = reader.Dcb();
        const QString port = reader.LoadPortName(kStoreKeyPath);
        if (port != QLatin1String("NULL"))
            stored.port = port;
    } catch (const std::exception &e) {
        stored = StoredConnection{};
        stored.error = ExceptionText(e);
    }
    return stored;
}

// With several ports, each saves its own file: the port's name goes in before
// the suffix ("set.mvp" → "set-COM1.mvp", a device path by its last part).
QString outFileFor(const QString &outFile, const QString &port, bool several)
{
    if (!several || outFile.isEmpty())
        return outFile;
    const QFileInfo info(outFile);
    const QString name = QFileInfo(port).fileName();
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString dir = outFile.contains(u'/') ? info.path() + u'/' : QString();
    return dir + base + u'-' + name + suffix;
}

// The --trace file (or standard error) and its writer, for the run's length.
struct TraceOutput {
    std::FILE *stream = nullptr;
    std::unique_ptr<TraceStreamWriter> writer;

    bool Open(const QString &name)
    {
        if (name == u"-") {
            stream = stderr;
        } else {
            const OutputStreamOpen opened = OpenOutputStream(QFileInfo(name).filePath());
            if (!opened.file) {
                error(opened.unread ? CliText::TraceFifoUnread(name)
                                    : CliText::TraceNotOpened(name, opened.error));
                return false;
            }
            stream = opened.file;
        }
        writer = std::make_unique<TraceStreamWriter>(stream);
        return true;
    }

    void Close(const QString &name)
    {
        //: %1 is the trace file
        const QString cut = Cli::tr("%1: the trace was not written in full").arg(name);
        if (writer && !writer->Good())
            error(CliText::TraceIncomplete(name));
        if (stream && stream != stderr && std::fclose(stream) != 0)
            error(CliText::TraceIncomplete(name));
        stream = nullptr;
    }
};

} // namespace

int main(int argc, char **argv)
{
    // The texts are UTF-8, on every console.
    PrepareConsoleOutput();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The translations need the application object. It takes the user's locale
    // for everything (setlocale); numbers in files and JSON stay as C writes them.
    // A PDF report is set with Qt's fonts, which need the graphical part of Qt,
    // which only the PDF module brings: the arguments are looked at once before,
    // in English, to choose which application object to make.
    std::unique_ptr<QCoreApplication> app;
    QStringList early = arguments;
    ChooseLanguage(early, {});
    if (const CliParse peek = ParseCliArguments(early);
        peek.options && SiteCommandWritesPdf(*peek.options)) {
        // When the module is missing, the tool goes on without it, and the
        // report says why it could not be set.
        if (const PdfModule *pdf = LoadPdfModule(QString::fromLocal8Bit(argv[0]))) {
#ifdef Q_OS_WIN
            // Windows's own platform, which shows nothing until a window is made:
            // Qt's offscreen one has no fonts there, and the program's folder ships
            // no other.
            app.reset(pdf->makeApplication(argc, argv));
#else
            static int guiArgc = 3;
            static char name[] = "morvalin-cli", platform[] = "-platform",
                        offscreen[] = "offscreen";
            static char *guiArgv[] = {name, platform, offscreen, nullptr};
            app.reset(pdf->makeApplication(guiArgc, guiArgv));
#endif
        }
    }
    if (!app)
        app = std::make_unique<QCoreApplication>(argc, argv);
#ifdef Q_OS_WIN
    // argv holds the ANSI code page's idea of the arguments, which loses every
    // letter outside it (a Cyrillic site file's name on a Western PC); Qt reads
    // the command line as Windows keeps it. The look above needed only the
    // command's own words, which are ASCII.
    arguments = QCoreApplication::arguments().mid(1);
#endif
    std::setlocale(LC_NUMERIC, "C");
    if (const auto languageError = SetUpLanguage(arguments)) {
        usageError(*languageError);
        return Exit::Usage;
    }
    const CliParse parse = ParseCliArguments(arguments);
    if (!parse.options) {
        usageError(parse.error);
        return Exit::Usage;
    }
    CliOptions options = *parse.options;
    switch (options.command) {
    case CliCommand::Help:
        std::fputs(CliUsage().toUtf8().constData(), stdout);
        return Exit::Done;
    case CliCommand::Version:
        std::printf("morvalin-cli %s\n", MORVALIN_VERSION);
        return Exit::Done;
    case CliCommand::Ports:
        return ListPorts(options.json);
    default:
        break;
    }
    // A reader of our output that went away must not kill a write half-way.
    KeepWritingWhenReaderLeaves();

    if (!options.site.isEmpty() && OneTurnstileCommand(options.command)) {
        if (const auto status = ChooseSiteTurnstile(options))
            return *status;
    } else if (!options.site.isEmpty()) {
        TraceOutput traceOutput;
        if (options.trace && !traceOutput.Open(*options.trace))
            return Exit::Usage;
        const int status = RunSiteCommand(options, traceOutput.writer.get());
        if (options.trace)
            traceOutput.Close(*options.trace);
        return status;
    }

    // Everything is checked before the first byte goes out.
    RowSet set;
    if (options.command == CliCommand::Write || options.command == CliCommand::Verify) {
        const RowSetResult loaded = LoadRowSet(options.arguments);
        if (!loaded.set) {
            error(loaded.error);
            return Exit::Usage;
        }
        set = *loaded.set;
        bool any = false, gate = false;
        for (int row = 0; row < kRowCount; ++row) {
            any = any || set.values[row].has_value();
            gate = gate || (row >= kMainRowCount && set.values[row]);
        }
        if (!any) {
            error(CliText::NoRows());
            return Exit::Usage;
        }
        if (gate && !options.gate) {
            error(CliText::GateRowsNeedGate());
            return Exit::Usage;
        }
        // A file may be old, of another model or edited by hand: nothing outside
        // its rows' ranges reaches the controller from it unasked. NN=VALUE is
        // typed by the technician, as an edit in the window is, and goes as given
        // (the controller judges it).
        if (options.command == CliCommand::Write && !options.force &&
            IsSetFileArgument(options.arguments)) {
            const QStringList outside = RowsOutsideTheirRanges(set);
            if (!outside.isEmpty()) {
                error(OutOfRangeRefusal(options.arguments.first(), outside));
                return Exit::Usage;
            }
        }
    }

    const StoredConnection stored = loadStore();
    if (options.ports.isEmpty()) {
        if (!stored.error.isEmpty()) {
            error(stored.error);
            return Exit::Usage;
        }
        if (stored.port.isEmpty()) {
            error(CliText::NoPortChosen());
            return Exit::Usage;
        }
        options.ports << stored.port;
    } else if (!stored.error.isEmpty()) {
        // The line settings fall back to the default definition; say why.
        error(stored.error);
    }

    // Most likely a slip (960 for 9600): said before the line is opened at it.
    if (options.baud && !IsStandardBaudRate(*options.baud))
        error(CliText::UnusualBaudOption(*options.baud));

    const bool several = options.ports.size() > 1;
    Console console(several);
    QStringList outFiles;
    for (const QString &port : options.ports)
        outFiles << outFileFor(options.outFile, port, several);
    PortRun ports(options, outFiles, set, LineSetup{stored.dcb, options.baud}, console);
    // The same line twice would be refused by our own hold on it, with a
    // misleading reason; say what is wrong instead.
    if (const auto twice = ports.SamePortTwice()) {
        error(CliText::SamePortTwice(options.ports[twice->first], options.ports[twice->second]));
        return Exit::Usage;
    }

    // A file that cannot be written (no folder, a name too long, a device or a
    // FIFO under the name, a link not to be followed) is known before anything
    // is read.
    if (!options.outFile.isEmpty())
        for (const QString &port : options.ports) {
            const QString file = outFileFor(options.outFile, port, options.ports.size() > 1);
            if (const QString why = CliText::CannotWriteFile(file, CheckReplaceable(file));
                !why.isEmpty()) {
                error(why);
                return Exit::Usage;
            }
        }

    TraceOutput traceOutput;
    if (options.trace && !traceOutput.Open(*options.trace))
        return Exit::Usage;
    InstallStopHandlers();
    const std::vector<JobResult> results = ports.Run(traceOutput.writer.get());

    int status = Exit::Done;
    const bool streamed = options.command == CliCommand::Angle && options.watch;
    for (qsizetype i = 0; i < options.ports.size(); ++i) {
        const JobResult &r = results[std::size_t(i)];
        status = WorseStatus(status, r.status);
        if (streamed)
            continue;
        if (options.json) {
            console.Out(r.json + '\n');
        } else if (several) {
            QByteArray block = options.ports[i].toUtf8();
            if (!r.device.isEmpty())
                block += " (" + r.device.toUtf8() + ')';
            block += ":\n" + r.text;
            if (i + 1 < options.ports.size())
                block += '\n';
            console.Out(block);
        }
    }

    if (options.trace)
        traceOutput.Close(*options.trace);
    return status;
}
