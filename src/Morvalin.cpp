// Entry point: creates the three windows once, in their fixed order, shows the
// main window and runs until it is closed.

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "platform/Application.h"
#include "platform/Messages.h"

#include <QIcon>
#include <exception>
#include <memory>

namespace {

// An exception escaping a creation handler is reported and start-up goes on.
template <class F> void runCreationHandler(F &&handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        ShowException(QString::fromUtf8(e.what()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("morvalin"));
    // The resources live in a static library: register them explicitly.
    Q_INIT_RESOURCE(morvalin);
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/icons/morvalin-%1.png").arg(size), QSize(size, size));
    TApplication::setWindowIcon(icon);
    TApplication::setDesktopFileName(QStringLiteral("morvalin"));
    InstallFontSubstitutes();

    try {
        // The main window first: the port dialog's creation handler works on its Port.
        auto form1 = std::make_unique<TForm1>();
        Form1 = form1.get();
        runCreationHandler([] { Form1->FormCreate(); });

        auto form2 = std::make_unique<TForm2>(Form1);
        Form2 = form2.get();
        runCreationHandler([] { Form2->FormCreate(); });

        auto form3 = std::make_unique<TForm3>(Form1);
        Form3 = form3.get();

        Form1->show();
        const int rc = app.exec();
        // The port is left for the system to release with the process.
        Form3 = nullptr;
        Form2 = nullptr;
        form3.reset();
        form2.reset();
        Form1 = nullptr;
        form1.reset();
        (void)rc;
    } catch (const std::exception &e) {
        ShowException(QString::fromUtf8(e.what()));
    }
    return 0;
}
