// Shared main of the test executables: a QApplication on the offscreen platform,
// made before any test, since window tests need one and gtest_discover_tests runs
// the binary outside CTest's environment.
#include "report/PdfModule.h"
#include "texts/Language.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A pseudo-terminal whose peer vanished must fail a write, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // As the window does: the PDF writer linked in.
    UsePdfModule(morvalin_pdf_module());
    // The program as it speaks English: the plural forms come from its English
    // translation, as they do when it runs.
    InstallLanguage(Language::English);
    return RUN_ALL_TESTS();
}
