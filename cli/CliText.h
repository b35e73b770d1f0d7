#pragma once
// The command-line tool's own words, in the user's language: Cli::tr("...").
// What the window also says (the designed texts) comes from the texts layer and
// is never translated.

#include <QCoreApplication>

class Cli
{
    Q_DECLARE_TR_FUNCTIONS(Cli)
};
