#pragma once
// The PDF writer lives in a module of its own (Qt Gui), so that a program
// without windows starts with Qt Core alone and loads it only when a PDF is
// asked for. The window links it in and hands it over with UsePdfModule; the
// shell tool loads it from beside itself or from the installed library folder.
// Everything it needs crosses as plain Qt Core values: the report's texts are
// made on this side, in the language of whoever asked.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QCoreApplication;

// The document to set, as whole HTML pages of Qt's rich text.
struct PdfPages {
    QString title;     // the document's title
    QString creator;   // the program that made it
    QString foot;      // the left of every page's foot
    QString front;     // breaks over pages where it must
    QStringList parts; // each goes whole onto the page where it fits; one taller
                       // than a page breaks
    std::function<QString(int page, int pages)> pageNumber; // the right of the foot
    // Told how far it is (parts laid out and pages drawn, of all), from the
    // thread that sets it; asked between parts and pages whether to stop, which
    // gives an empty result. Both may be empty.
    std::function<void(int done, int total)> step;
    std::function<bool()> stopRequested;
};

// Whether a PDF can be set now: fonts come from Qt's platform plugin, and
// without a QGuiApplication Qt would abort.
enum class PdfReadiness {
    Ready,
    NoGuiApplication,
    NoFonts, // the platform (e.g. "minimal") has none: the pages would be blank
};

struct PdfModule {
    // The application object a PDF needs, made before any other: a
    // QGuiApplication on `platform` (e.g. "offscreen", which needs no display).
    QCoreApplication *(*makeApplication)(int &argc, char **argv);
    PdfReadiness (*readiness)(QString *platformName);
    // The document as an A4 PDF, the foot on every page. Only when Ready.
    QByteArray (*write)(const PdfPages &pages);
};

// The name the module exports its table by (extern "C"), and its type.
inline constexpr char kPdfModuleEntry[] = "morvalin_pdf_module";
using PdfModuleEntry = const PdfModule *(*)();

// The table of the module where it is linked in (the window, the tests).
extern "C" const PdfModule *morvalin_pdf_module();

// The module to use from now on (the window's, linked in).
void UsePdfModule(const PdfModule *module);

// The module given to UsePdfModule, else the one loaded from the folder of
// `program` (the running program's path, as it was started), else from the
// installed library folder; nullptr when there is none, and `why` says what the
// loader found. Loaded once; the first call's answer stays.
const PdfModule *LoadPdfModule(const QString &program, QString *why = nullptr);

// The module in use, or nullptr before one was given or loaded (or when none
// could be), and why.
const PdfModule *PdfModuleInUse(QString *why = nullptr);
