/*
 * Escapes the text before taking the lock, then writes it in one call under the lock, so that
 * callbacks on different threads cannot mix their lines and hold each other up only briefly.
 */
#include "Console.h"

#include "texts/Printable.h"

#include <cstdio>

void Console::Out(const QByteArray &bytes)
{
    const QByteArray text = PrintableLines(QString::fromUtf8(bytes)).toUtf8();
    const std::lock_guard lock(mutex_);
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    std::fflush(stdout);
}

void Console::Error(const QString &port, const QString &message)
{
    const QByteArray line =
        PrintableLines((several_ ? port + QStringLiteral(": ") : QString()) + message).toUtf8() +
        '\n';
    const std::lock_guard lock(mutex_);
    std::fflush(stdout);
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}
