/*
 * Settles the run's language: ChooseLanguage strips the --lang options from the arguments, checks
 * each value with LanguageNamed and falls back to LanguageFromLocale when none was given or one
 * was bad.
 */
#include "platform/LanguageChoice.h"

#include <QLocale>

QString LanguageCode(Language language)
{
    return language == Language::Russian ? QStringLiteral("ru") : QStringLiteral("en");
}

std::optional<Language> LanguageNamed(const QString &code)
{
    if (code.compare(u"ru", Qt::CaseInsensitive) == 0)
        return Language::Russian;
    if (code.compare(u"en", Qt::CaseInsensitive) == 0)
        return Language::English;
    return std::nullopt;
}

Language LanguageFromLocale(const QStringList &uiLanguages)
{
    for (const QString &name : uiLanguages) {
        // "C" and "POSIX" name no language (QLocale::C) and so pass on.
        const QLocale::Language language = QLocale(name).language();
        if (language == QLocale::Russian)
            return Language::Russian;
        if (language == QLocale::English)
            return Language::English;
    }
    return Language::English;
}

LanguageChoice ChooseLanguage(QStringList &arguments, const QStringList &uiLanguages)
{
    LanguageChoice choice;
    std::optional<Language> asked;
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        std::optional<QString> value;
        if (arg == u"--lang") {
            // Takes the next argument whatever it looks like, so "--lang --help" consumes both; as
            // the last argument it yields an empty value, which counts as bad.
            value = i + 1 < arguments.size() ? arguments[++i] : QString();
        } else if (arg.startsWith(u"--lang=")) {
            // 7 is the length of "--lang=".
            value = arg.mid(7);
        } else {
            rest << arg;
            continue;
        }
        asked = LanguageNamed(*value);
        if (!asked) {
            // Stays set even if a later --lang is good, so "--lang xx --lang ru" still reports
            // "xx".
            choice.bad = true;
            choice.badValue = *value;
        }
    }
    // Only after the loop, because the loop reads from this list.
    arguments = rest;
    if (asked && !choice.bad)
        choice.language = *asked;
    else
        choice.language = LanguageFromLocale(uiLanguages);
    return choice;
}
