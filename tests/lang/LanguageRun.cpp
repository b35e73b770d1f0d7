/*
 * Sets the language of a test, gathers the texts it meets and judges them together.
 * startLanguage() comes first, walk() and walkText() add to one shared list, and
 * expectTheLanguageKept() checks that list by the language chosen at the start. The fatal checks
 * leave just the function they stand in, so a caller that must stop has to look for the failure
 * itself.
 */
#include "LanguageRun.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

void LanguageRun::startLanguage()
{
    language = LanguageFromLocale(QLocale::system().uiLanguages());
    const QByteArray expected = qgetenv("MORVALIN_TEST_LANGUAGE");
    // Without the variable any locale is accepted, so the tests can also be run by hand.
    if (!expected.isEmpty()) {
        ASSERT_EQ(LanguageCode(language), QString::fromLatin1(expected))
            << "the locale of this run: "
            << QLocale::system().uiLanguages().join(u',').toStdString();
    }
    const InstalledLanguage installed = InstallLanguage(language);
    ASSERT_TRUE(installed.program);
    // Qt's own dialogs in Russian need Debian's qt6-translations-l10n.
    if (language == Language::Russian) {
        ASSERT_TRUE(installed.qt) << installed.qtFile.toStdString();
    }
}

void LanguageRun::endLanguage()
{
    InstallLanguage(Language::English);
}

void LanguageRun::walk(QWidget *window)
{
    ASSERT_NE(window, nullptr);
    const std::vector<TextSpot> found = WalkTexts(window);
    spots.insert(spots.end(), found.begin(), found.end());
}

void LanguageRun::walkText(const QString &where, const QString &text)
{
    spots.push_back({where, text});
}

void LanguageRun::expectTheLanguageKept()
{
    // An empty list would have no problems and pass, so a test that collected nothing fails here.
    ASSERT_FALSE(spots.empty());
    if (const QString dump = qEnvironmentVariable("MORVALIN_TEXTS_DUMP"); !dump.isEmpty()) {
        QFile out(dump);
        // Appends, so that the tests of one run add to the same file; an old file has to be
        // removed by hand.
        ASSERT_TRUE(out.open(QIODevice::Append | QIODevice::Text));
        for (const TextSpot &spot : spots)
            out.write((spot.where + QStringLiteral("\t") + spot.text + u'\n').toUtf8());
    }
    const QStringList problems =
        language == Language::Russian ? RussianProblems(spots) : EnglishProblems(spots);
    EXPECT_TRUE(problems.isEmpty())
        << problems.size() << " text(s) not in "
        << (language == Language::Russian ? "Russian" : "English") << ":\n"
        << problems.join(u'\n').toStdString();
}
