#pragma once

#include <QString>

// Which of the programs wrote a file, a history entry or a report.
enum class ProgramKind { Window, ShellTool };

// The program's name and version, as parameter files ("# Program:"), the
// history and the visit report carry it: "Morvalin 1.03", "morvalin-cli 1.03".
// A name, not words: it is the same in every language, so that a file reads the
// same whoever wrote it, and is never translated.
QString ProgramIdentity(ProgramKind kind);
