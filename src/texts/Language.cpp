#include "texts/Language.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <atomic>
#include <cstdio>

namespace
{

// Set on a thread while an UntranslatedScope lives on it.
thread_local bool untranslated = false;

// A translation that gives way to English while its thread asks for the fixed
// words: the program's own English (for its plural forms), and nothing of Qt's.
class Translator : public QTranslator
{
  public:
    Translator(QObject *parent, bool qtOwn) : QTranslator(parent), qtOwn_(qtOwn) {}

    bool loadEnglish(const QString &file) { return english_.load(file); }

    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override
    {
        if (!untranslated)
            return QTranslator::translate(context, sourceText, disambiguation, n);
        return qtOwn_ ? QString() : english_.translate(context, sourceText, disambiguation, n);
    }

  private:
    bool qtOwn_;
    QTranslator english_;
};

// Read from the threads that make reports while the window's thread may install.
std::atomic<Language> installedLanguage{Language::English};

// The translators of the last InstallLanguage, children of the application.
QPointer<QTranslator> programTranslator;
QPointer<QTranslator> qtTranslator;

void remove(QPointer<QTranslator> &translator)
{
    if (!translator)
        return;
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

} // namespace

InstalledLanguage InstallLanguage(Language language)
{
    remove(programTranslator);
    remove(qtTranslator);
    InstalledLanguage installed;
    installed.language = language;
    const QString code = LanguageCode(language);

    // Built in (qt_add_translations puts the .qm files under :/i18n). A file
    // without a single text (English before any plural text) does not load, and
    // has nothing to install either.
    const QString programFile = QStringLiteral(":/i18n/morvalin_%1.qm").arg(code);
    const QString englishFile = QStringLiteral(":/i18n/morvalin_en.qm");
    installed.program = QFileInfo::exists(programFile);
    auto program = new Translator(QCoreApplication::instance(), false);
    program->loadEnglish(englishFile);
    if (program->load(programFile) && QCoreApplication::installTranslator(program))
        programTranslator = program;
    else
        delete program;
    // Without its translation a language's texts come out in English.
    installedLanguage = programTranslator ? language : Language::English;

    // Qt's own, for its file dialog and standard buttons, from where Qt keeps them.
    installed.qtFile = QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_%1.qm").arg(code);
    auto qt = new Translator(QCoreApplication::instance(), true);
    installed.qt = qt->load(installed.qtFile) && QCoreApplication::installTranslator(qt);
    if (installed.qt)
        qtTranslator = qt;
    else
        delete qt;
    return installed;
}

Language CurrentLanguage()
{
    return untranslated ? Language::English : installedLanguage.load();
}

UntranslatedScope::UntranslatedScope() : previous_(untranslated)
{
    untranslated = true;
}

UntranslatedScope::~UntranslatedScope()
{
    untranslated = previous_;
}

QString LanguageUsageError(const LanguageChoice &choice)
{
    if (choice.badValue.isEmpty())
        return QCoreApplication::translate("Language", "--lang needs a language: ru or en");
    //: %1 is what the user typed after --lang
    return QCoreApplication::translate("Language", "--lang: unknown language %1 (ru or en)")
        .arg(choice.badValue);
}

QStringList LanguageWarnings(const InstalledLanguage &installed)
{
    QStringList warnings;
    if (!installed.program)
        //: %1 is the language's code, ru or en
        warnings << QCoreApplication::translate("Language",
                                                "The program's own translation (%1) is missing")
                        .arg(LanguageCode(installed.language));
    // Qt speaks English without a translation of its own: only another
    // language misses it.
    if (!installed.qt && installed.language != Language::English)
        //: %1 is a file path; the package names the Debian package that provides it
        warnings << QCoreApplication::translate("Language",
                                                "%1 is missing (qt6-translations-l10n): "
                                                "Qt's own dialogs will speak English")
                        .arg(installed.qtFile);
    return warnings;
}

std::optional<QString> SetUpLanguage(QStringList &arguments)
{
    const LanguageChoice choice = ChooseLanguage(arguments, QLocale::system().uiLanguages());
    const InstalledLanguage installed = InstallLanguage(choice.language);
    for (const QString &warning : LanguageWarnings(installed))
        std::fprintf(stderr, "%s\n", qUtf8Printable(warning));
    if (choice.bad)
        return LanguageUsageError(choice);
    return std::nullopt;
}
