#include "report/PdfModule.h"

#include <QFileInfo>
#include <QLibrary>

#include <mutex>

#ifndef MORVALIN_PDF_MODULE_DIR
#define MORVALIN_PDF_MODULE_DIR ""
#endif

namespace
{

// The module's base name: libmorvalin-pdf.so, morvalin-pdf.dll.
constexpr char kModuleName[] = "morvalin-pdf";

struct State {
    std::mutex mutex;
    bool tried = false;
    const PdfModule *module = nullptr;
    QString why;
};

State &state()
{
    static State s;
    return s;
}

const PdfModule *tryLoad(const QString &file, QString &why)
{
    // Never unloaded: its code runs until the program ends.
    auto *library = new QLibrary(file);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        why = library->errorString();
        delete library;
        return nullptr;
    }
    const auto entry = reinterpret_cast<PdfModuleEntry>(library->resolve(kPdfModuleEntry));
    if (!entry) {
        why = library->errorString();
        library->unload();
        delete library;
        return nullptr;
    }
    return entry();
}

} // namespace

void UsePdfModule(const PdfModule *module)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    s.tried = true;
    s.module = module;
    s.why.clear();
}

const PdfModule *LoadPdfModule(const QString &program, QString *why)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    if (!s.tried) {
        s.tried = true;
        // Beside the program first (a build folder, the Windows installation),
        // then where the package installs it; only absolute paths, so that
        // nothing is looked for in the working folder.
        // A build without an installed folder (Windows) names the module alone:
        // that system's loader looks beside the program first.
        const QString name = QLatin1String(kModuleName);
        QStringList files;
        if (program.contains(u'/') || program.contains(u'\\'))
            files << QFileInfo(program).absolutePath() + u'/' + name;
        if (const QString installed = QStringLiteral(MORVALIN_PDF_MODULE_DIR); !installed.isEmpty())
            files << installed + u'/' + name;
        else
            files << name;
        QStringList reasons;
        for (const QString &file : files) {
            QString reason;
            s.module = tryLoad(file, reason);
            if (s.module)
                break;
            reasons << reason;
        }
        if (!s.module)
            s.why = reasons.join(QStringLiteral("; "));
    }
    if (why)
        *why = s.why;
    return s.module;
}

const PdfModule *PdfModuleInUse(QString *why)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    if (why)
        *why = s.tried ? s.why : QString();
    return s.module;
}
