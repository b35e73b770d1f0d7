#pragma once
// The language the programs speak: Russian or English, from the user's locale
// or from --lang, with the program's own translation and Qt's for its dialogs.
// Designed texts never pass through a translation, so they read the same in
// both; everything else added to the program follows the choice.

#include "platform/LanguageChoice.h"

#include <QString>
#include <QStringList>

#include <optional>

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
