#pragma once
// Which language a program speaks, Russian or English: from --lang, else from
// the user's locale. Here below every program, so that the simulator, which
// takes nothing of the program's layers, chooses exactly as the program and
// the shell tool do.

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
