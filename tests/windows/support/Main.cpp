// Main of the cross-built test executable: a QApplication on the offscreen
// platform (Wine's own display is not needed), made before any test, since
// gtest_discover_tests runs the program outside CTest's environment too.
#include "report/PdfModule.h"
#include "texts/Language.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // As the window does: the PDF writer linked in.
    UsePdfModule(morvalin_pdf_module());
    // English plural forms come from the program's English translation.
    InstallLanguage(Language::English);
    return RUN_ALL_TESTS();
}
