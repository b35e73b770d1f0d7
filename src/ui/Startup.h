#pragma once
// The program's three windows, created once in their fixed order and set into
// Form1, Form2 and Form3. The set owns the main window; the two dialogs are its
// children (so that they stay on top of it) and go with it.

#include <QString>

#include <memory>

class TForm1;

// A file named on the command line, as a file manager runs the program to open
// one: a site file (".mvsite", or a file whose first line is a site file's
// header) opens in a Site window beside the main window; any other file is
// offered for review as "Open Parameters" would. Needs the windows created.
void OpenFileArgument(const QString &path);
bool IsSiteFile(const QString &path);

class WindowSet
{
  public:
    WindowSet();
    ~WindowSet();
    WindowSet(const WindowSet &) = delete;
    WindowSet &operator=(const WindowSet &) = delete;

    // The main window first (with Port built before its creation handler runs),
    // then the port dialog, whose creation handler restores the stored connection
    // and writes the main window's caption, then the About box. An exception
    // escaping a creation handler is shown in the error box and start-up goes on;
    // one escaping a constructor reaches the caller. Nothing is shown yet.
    void Create();
    void Destroy();

  private:
    std::unique_ptr<TForm1> form1_;
};
