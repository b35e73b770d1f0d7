#pragma once
// The shell tool's output as a console shows it.

// Makes the console take UTF-8 (Windows sets its output code page to it; a Linux
// terminal takes UTF-8 as it is), and lets a write to a reader that went away
// fail instead of ending the program half-way (SIGPIPE on Linux). Once, before
// anything is written.
void PrepareConsoleOutput();
