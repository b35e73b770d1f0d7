#pragma once
// The shell tool's output as a console shows it.

// Makes the console take UTF-8: Windows sets its output code page to it (its own,
// 866 or 1251, would garble the Russian texts); a Linux terminal takes UTF-8 as it
// is. Once, before anything is written.
void PrepareConsoleOutput();
