/*
 * Joins a fixed per-kind name and the compile-time version.
 */
#include "controller/ProgramIdentity.h"

QString ProgramIdentity(ProgramKind kind)
{
    const QString name =
        kind == ProgramKind::Window ? QStringLiteral("Morvalin") : QStringLiteral("morvalin-cli");
    // QStringLiteral compiles only if MORVALIN_VERSION expands to a string literal.
    return name + u' ' + QStringLiteral(MORVALIN_VERSION);
}
