#pragma once
// The language of one test run and the texts it finds: the locale chooses it
// (CTest runs the language tests once in Russian and once in the C locale and
// says which it expects in MORVALIN_TEST_LANGUAGE), the program's and Qt's own
// translations are installed for it, and every text collected must keep its
// rule (see TextWalk.h).

#include "TextWalk.h"

#include "texts/Language.h"

#include <QString>
#include <QWidget>

#include <vector>

class LanguageRun
{
  protected:
    // In SetUp; a fatal failure when the locale is not the one expected or a
    // translation is missing.
    void startLanguage();
    // In TearDown: the other tests speak English.
    void endLanguage();

    void walk(QWidget *window);
    void walkText(const QString &where, const QString &text);
    // Also writes every text found to the file MORVALIN_TEXTS_DUMP names, when
    // set, for reading a language's texts as a whole.
    void expectTheLanguageKept();

    Language language = Language::English;
    std::vector<TextSpot> spots;
};
