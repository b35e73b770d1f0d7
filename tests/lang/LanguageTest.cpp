// The choice of language from --lang and the locale, and the translations it
// installs: the program's own, built in, and Qt's own from Debian.
#include "texts/Language.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace
{

// One command line and locale, with what must come of them: the language, whether the option was
// bad, the value to name in the error, and the arguments left for the program.
struct ChoiceCase {
    const char *name;
    QStringList arguments;
    QStringList uiLanguages; // as QLocale::uiLanguages() gives them
    Language language;
    bool bad;
    QString badValue;
    QStringList rest;
};

// Shows a failing case by its name instead of the bytes of the struct.
void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class LanguageChoosing : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(LanguageChoosing, FollowsTheOptionThenTheLocale)
{
    const ChoiceCase &c = GetParam();
    // A copy, because ChooseLanguage() takes its own option out of the list it is given, and the
    // case itself is const.
    QStringList arguments = c.arguments;
    const LanguageChoice choice = ChooseLanguage(arguments, c.uiLanguages);
    EXPECT_EQ(choice.language, c.language);
    EXPECT_EQ(choice.bad, c.bad);
    EXPECT_EQ(choice.badValue, c.badValue);
    // The option goes together with its value, and the others keep their order: "read --lang RU
    // --gate" leaves "read --gate".
    EXPECT_EQ(arguments, c.rest);
}

// Several spellings of one language, as a Russian locale offers them, the preferred first.
const QStringList kRussian = {"ru-RU", "ru-Cyrl-RU", "ru"};
const QStringList kC = {"C"};

// A bad option still yields a language, the locale's, so that the error can be said in it: "--lang
// de" under a Russian locale gives Russian, with "de" as the bad value. A missing value and an
// empty one are both bad, with no value to name. When the option is repeated the last one counts,
// and both are removed. The names become parts of the test names, so they must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageChoosing,
    ::testing::Values(
        ChoiceCase{"RussianLocale", {}, kRussian, Language::Russian, false, {}, {}},
        ChoiceCase{"CLocale", {}, kC, Language::English, false, {}, {}},
        ChoiceCase{"NoLocaleAtAll", {}, {}, Language::English, false, {}, {}},
        ChoiceCase{"AnotherLanguage", {}, {"de", "de-DE"}, Language::English, false, {}, {}},
        ChoiceCase{"UkrainianIsNotRussian", {}, {"uk-UA"}, Language::English, false, {}, {}},
        // LANGUAGE=de:ru — the first language we have wins.
        ChoiceCase{"FirstOfferedInTheList",
                   {},
                   {"de", "de-DE", "ru", "ru-RU"},
                   Language::Russian,
                   false,
                   {},
                   {}},
        ChoiceCase{"EnglishBeforeRussian", {}, {"en-GB", "ru"}, Language::English, false, {}, {}},
        ChoiceCase{"OptionOverRussianLocale",
                   {"--lang", "en"},
                   kRussian,
                   Language::English,
                   false,
                   {},
                   {}},
        ChoiceCase{"OptionWithEqualsKeepsTheRest",
                   {"--lang=ru", "site.mvp"},
                   kC,
                   Language::Russian,
                   false,
                   {},
                   {"site.mvp"}},
        ChoiceCase{"OptionAnyCase",
                   {"read", "--lang", "RU", "--gate"},
                   kC,
                   Language::Russian,
                   false,
                   {},
                   {"read", "--gate"}},
        ChoiceCase{"LastOptionWins",
                   {"--lang", "ru", "--lang", "en"},
                   kC,
                   Language::English,
                   false,
                   {},
                   {}},
        ChoiceCase{"UnknownLanguageIsBadAndSaidInTheLocales",
                   {"--lang", "de"},
                   kRussian,
                   Language::Russian,
                   true,
                   "de",
                   {}},
        ChoiceCase{"FullLocaleNameIsNoLanguageCode",
                   {"--lang=ru_RU"},
                   kC,
                   Language::English,
                   true,
                   "ru_RU",
                   {}},
        ChoiceCase{"MissingValue", {"ports", "--lang"}, kC, Language::English, true, {}, {"ports"}},
        ChoiceCase{"EmptyValue", {"--lang="}, kRussian, Language::Russian, true, {}, {}},
        // Not ours: left for the program, which refuses it itself.
        ChoiceCase{"OtherOptionsStay",
                   {"--language", "ru", "-l"},
                   kC,
                   Language::English,
                   false,
                   {},
                   {"--language", "ru", "-l"}}),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

// Context and text together are the key of the translation, so both must match the program's
// source exactly. A reworded message there has to be changed here too.
const char *const kContext = "Language";
const char *const kText = "--lang needs a language: ru or en";

TEST(InstallLanguage, SwitchesTheProgramsAndQtsOwnTranslations)
{
    const InstalledLanguage russian = InstallLanguage(Language::Russian);
    EXPECT_TRUE(russian.program);
    EXPECT_TRUE(russian.qt) << russian.qtFile.toStdString() << " (qt6-translations-l10n)";
    // The name of the file looked for is checked as well, so a failure tells a wrong name from a
    // package that is not installed.
    EXPECT_EQ(QFileInfo(russian.qtFile).fileName(), "qtbase_ru.qm");
    EXPECT_EQ(QCoreApplication::translate(kContext, kText),
              QStringLiteral("после --lang нужен язык: ru или en"));
    // Qt's standard buttons, as its dialogs name them.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));

    // The earlier translations go: nothing of the Russian is left.
    const InstalledLanguage english = InstallLanguage(Language::English);
    EXPECT_TRUE(english.program);
    // With no translation in place Qt returns the source text itself, so English is tested by
    // getting the key back.
    EXPECT_EQ(QCoreApplication::translate(kContext, kText), QLatin1String(kText));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST(InstallLanguage, ABadOptionIsSaidInTheLocalesLanguage)
{
    QStringList arguments = {"--lang", "xx"};
    // "xx" is no language of the program, so the choice is marked bad and its language comes from
    // the locale, here Russian.
    const LanguageChoice choice = ChooseLanguage(arguments, {"ru"});
    InstallLanguage(choice.language);
    EXPECT_EQ(LanguageUsageError(choice),
              QStringLiteral("--lang: неизвестный язык xx (ru или en)"));
    // The same choice now reads in English: the sentence is put together when it is asked for, not
    // when the choice is made. This also leaves English installed for the tests that follow.
    InstallLanguage(Language::English);
    EXPECT_EQ(LanguageUsageError(choice), QStringLiteral("--lang: unknown language xx (ru or en)"));
}

} // namespace
