#include "Terminal.h"

#include "CliText.h"
#include "platform/TerminalStreams.h"

#include <cstdio>
#include <string>

bool CanAsk()
{
    return IsTerminal(StandardStream::Input) && IsTerminal(StandardStream::Error);
}

bool AskYes(const QString &question)
{
    //: The answer to a question; %1 the question
    std::fprintf(stderr, "%s ", Cli::tr("%1 [y/N]").arg(question).toUtf8().constData());
    std::fflush(stderr);
    std::string line;
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';)
        line += char(c);
    const QString answer = QString::fromLocal8Bit(line).trimmed().toLower();
    //: The word that answers a question "yes", besides "y" and "yes"
    return answer == u"y" || answer == u"yes" || answer == Cli::tr("yes").toLower();
}
