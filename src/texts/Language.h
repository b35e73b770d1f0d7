#pragma once
// The language the programs speak: Russian or English, from the user's locale
// or from --lang, with the program's own translation and Qt's for its dialogs.
// Designed texts never pass through a translation, so they read the same in
// both; everything else added to the program follows the choice.

#include <QString>
#include <QStringList>

#include <optional>

enum class Language { English, Russian };

// "ru" or "en", as --lang, the .qm files and Qt's own translations name them.
QString LanguageCode(Language language);
// The language --lang names: "ru" or "en" (any case); nothing for another word.
std::optional<Language> LanguageNamed(const QString &code);

// The first of the locale's interface languages (QLocale::uiLanguages(), which
// Qt reads from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in that order) that is
// Russian or English; English when none is.
Language LanguageFromLocale(const QStringList &uiLanguages);

// The choice for one run: --lang (as "--lang ru" or "--lang=ru"; the last one
// given wins) before the locale. The option is taken out of `arguments`, so
// that what remains is the program's own.
struct LanguageChoice {
    Language language = Language::English;
    // --lang was given without a language, or with one not offered: a usage
    // error. `language` is then the locale's, to say so in.
    bool bad = false;
    QString badValue; // what followed --lang; empty when nothing did
};
LanguageChoice ChooseLanguage(QStringList &arguments, const QStringList &uiLanguages);

// What InstallLanguage could load. The program's translation is built in, so
// `program` false is a fault of the build; Qt's comes from Debian's
// qt6-translations-l10n and may be missing where that is not installed.
struct InstalledLanguage {
    Language language = Language::English;
    bool program = false;
    bool qt = false;
    QString qtFile; // the Qt translation file looked for
};

// Replaces the translations installed by an earlier call with the program's
// and Qt's own (qtbase_<code>.qm from Qt's translations folder) for `language`.
// Needs the application object; call it before the first window or text.
InstalledLanguage InstallLanguage(Language language);

// The language texts made now on this thread come out in: English inside an
// UntranslatedScope or before any InstallLanguage, else the one installed last.
// What a document shows besides words (dates, the CSV separator) follows it, so
// that a report never mixes two languages.
Language CurrentLanguage();

// While one lives, texts made on its thread come out in English, the source
// language, whatever language is installed: for what machines read (JSON),
// which must be the same in every language.
class UntranslatedScope
{
  public:
    UntranslatedScope();
    ~UntranslatedScope();
    UntranslatedScope(const UntranslatedScope &) = delete;
    UntranslatedScope &operator=(const UntranslatedScope &) = delete;

  private:
    bool previous_;
};

// What is missing of an installation, one sentence each: the program's own
// translation (a fault of the build), Qt's for a language other than English.
QStringList LanguageWarnings(const InstalledLanguage &installed);

// For main(): chooses from `arguments` and the locale, installs, and returns
// the usage error to print when --lang was bad (in the locale's language),
// else nothing. Warns on standard error when Qt's own translation is missing.
std::optional<QString> SetUpLanguage(QStringList &arguments);

// The usage error text for a bad --lang, in the installed language.
QString LanguageUsageError(const LanguageChoice &choice);
