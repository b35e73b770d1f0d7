// Entry point: creates the three windows once, in their fixed order, shows the
// main window and runs until it is closed.

#include "texts/Language.h"
#include "ui/Application.h"
#include "ui/Handlers.h"
#include "ui/Messages.h"
#include "ui/Startup.h"
#include "ui/Unit1.h"

#include <QIcon>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("morvalin"));
    TApplication::setDesktopFileName(QStringLiteral("morvalin"));
    // The language is settled before the first window or text is made.
    QStringList arguments = TApplication::arguments().mid(1);
    if (const auto error = SetUpLanguage(arguments)) {
        std::fprintf(stderr, "morvalin: %s\n", qUtf8Printable(*error));
        return 2;
    }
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
        if (!arguments.isEmpty()) {
            const QString path = arguments.first();
            QTimer::singleShot(0, Form1, Guarded([path] { OpenFileArgument(path); }));
        }
        TApplication::exec();
        // The open port, if any, is released with the process.
    } catch (const std::exception &e) {
        ShowException(QString::fromUtf8(e.what()));
    }
    return 0;
}
