// Entry point: answers the command line, then creates the three windows once,
// in their fixed order, shows the main window and runs until it is closed.

#include "report/PdfModule.h"
#include "texts/Language.h"
#include "texts/StoreTexts.h"
#include "ui/Application.h"
#include "ui/Handlers.h"
#include "ui/Messages.h"
#include "ui/Startup.h"
#include "ui/Unit1.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#ifndef MORVALIN_VERSION
#define MORVALIN_VERSION "?"
#endif

namespace
{

// The exit statuses of the command line: a usage error, as morvalin-cli has it,
// and no window system to show the window on.
constexpr int kExitUsage = 2;
constexpr int kExitNoDisplay = 1;

// The program's own words before and around the window (context "morvalin").
struct Words {
    Q_DECLARE_TR_FUNCTIONS(morvalin)
};

void say(std::FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

// What the command line asked for: the window, in a language, with a parameter
// set file to offer for review or none; or an exit status once the terminal has
// been answered.
struct CommandLine {
    std::optional<int> exitStatus;
    QString file;
    Language language = Language::English;
};

// Said when the window system cannot be reached while the application object is
// made; put into words beforehand, while the language's translations are there.
QString noDisplayLine;

// Answered before any window exists, so that --help, --version and a wrong
// argument need no display and never reach the window system.
CommandLine parseCommandLine(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("morvalin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVALIN_VERSION));

    // The language first, so that the help and every error are in it: --lang is
    // taken out of the arguments here (the parser lists it for the help only).
    CommandLine result;
    QStringList arguments = QCoreApplication::arguments();
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    const LanguageChoice choice = ChooseLanguage(arguments, QLocale::system().uiLanguages());
    result.language = choice.language;
    const InstalledLanguage installed = InstallLanguage(choice.language);
    for (const QString &warning : LanguageWarnings(installed))
        say(stderr, QStringLiteral("morvalin: %1\n").arg(warning));
    if (choice.bad) {
        say(stderr, QStringLiteral("morvalin: %1\n").arg(LanguageUsageError(choice)));
        result.exitStatus = kExitUsage;
        return result;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    noDisplayLine =
        display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            ? Words::tr("no display to show the window on (DISPLAY is not set); start it in a "
                        "desktop session, or see morvalin --help")
            //: %1 is the X display, e.g. ":0".
            : Words::tr("cannot show the window on display %1").arg(display);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        Words::tr("Service tool for the controller of a motorised turnstile on an RS-232 line."));
    // Qt's own options keep their single dash ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        QStringLiteral("lang"),
        Words::tr("The language of the program's own words: ru or en (default: the locale's)."),
        QStringLiteral("ru|en")));
    //: The name of the program's one argument in its --help
    const QString file = Words::tr("file");
    parser.addPositionalArgument(
        file,
        Words::tr(
            "A parameter set file (.mvp), offered for review once the window is up, or a site "
            "file (.mvsite), opened in its window."),
        QStringLiteral("[%1]").arg(file));
    // The options every Qt program understands are taken here too (the window
    // takes them again when it is made), so that none is mistaken for a file.
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "display",
                             "geometry", "style", "stylesheet", "session", "name", "title"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    if (!parser.parse(QStringList{program} + arguments)) {
        say(stderr, QStringLiteral("morvalin: %1\n").arg(parser.errorText()));
        result.exitStatus = kExitUsage;
        return result;
    }
    // The help lists it (QCommandLineParser adds it): only Qt's own processing
    // prints that longer help, and it exits as --help does.
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help"))) {
        say(stdout, parser.helpText());
        result.exitStatus = 0;
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        say(stdout, QStringLiteral("morvalin %1\n").arg(QStringLiteral(MORVALIN_VERSION)));
        result.exitStatus = 0;
        return result;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        //: %1 is the first argument too many.
        const QString why = Words::tr("one file at most; %1 is one too many").arg(files.at(1));
        say(stderr, QStringLiteral("morvalin: %1\n").arg(why));
        result.exitStatus = kExitUsage;
        return result;
    }
    if (!files.isEmpty()) {
        const QFileInfo info(files.first());
        if (!info.isFile() || !info.isReadable()) {
            //: %1 is the argument as given; it is refused before any window opens.
            const QString why = !info.exists()
                                    ? Words::tr("%1: no such file or option (see morvalin --help)")
                                    : Words::tr("%1: not a readable file");
            say(stderr, QStringLiteral("morvalin: %1\n").arg(why.arg(files.first())));
            result.exitStatus = kExitUsage;
            return result;
        }
        result.file = files.first();
    }
    return result;
}

// While the application object is made, Qt's messages are held back: when no
// window system can be reached it ends with a fatal message (and a core dump),
// which becomes one line and exit status 1 here. Otherwise they are passed on.
QtMessageHandler previousHandler = nullptr;
QStringList heldMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        heldMessages << qFormatLogMessage(type, context, text);
        return;
    }
    say(stderr, QStringLiteral("morvalin: %1\n").arg(noDisplayLine));
    std::_Exit(kExitNoDisplay);
}

} // namespace

int main(int argc, char **argv)
{
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.exitStatus)
        return *commandLine.exitStatus;

    // The window has Qt Gui anyway: its PDF writer is built in.
    UsePdfModule(morvalin_pdf_module());
    previousHandler = qInstallMessageHandler(startupMessageHandler);
    TApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    for (const QString &message : std::as_const(heldMessages))
        say(stderr, message + QLatin1Char('\n'));
    heldMessages.clear();

    TApplication::setApplicationName(QStringLiteral("morvalin"));
    TApplication::setApplicationVersion(QStringLiteral(MORVALIN_VERSION));
    TApplication::setDesktopFileName(QStringLiteral("morvalin"));
    // Again for the window's application object: the translations went with the
    // command line's.
    InstallLanguage(commandLine.language);
    // The resources live in a static library: register them explicitly.
    Q_INIT_RESOURCE(morvalin);
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/icons/morvalin-%1.png").arg(size), QSize(size, size));
    TApplication::setWindowIcon(icon);
    InstallFontSubstitutes();

    try {
        WindowSet windows;
        windows.Create();
        Form1->show();
        // A file named on the command line (the file manager's "open with"): a
        // parameter set is offered for review, a site opens in its window, once
        // the main window is up.
        if (!commandLine.file.isEmpty()) {
            const QString path = commandLine.file;
            QTimer::singleShot(0, Form1, Guarded([path] { OpenFileArgument(path); }));
        }
        TApplication::exec();
        // The open port, if any, is released with the process.
    } catch (const std::exception &e) {
        ShowException(ExceptionText(e));
    }
    return 0;
}
