#pragma once
// Whether the program's standard streams lead to a terminal a person sits at
// (a console on Windows), rather than to a file or a pipe.

enum class StandardStream { Input, Output, Error };

bool IsTerminal(StandardStream stream);
