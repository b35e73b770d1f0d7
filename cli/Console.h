#pragma once
// Standard output and standard error, shared by the run's callbacks: every line
// is written whole. With several ports each message carries the port's name.

#include <QByteArray>
#include <QString>
#include <mutex>

class Console
{
  public:
    explicit Console(bool severalPorts) : several_(severalPorts) {}
    // Writes `text` (UTF-8) to standard output at once, its control characters
    // but line breaks and tabs escaped: names from outside reach a terminal.
    void Out(const QByteArray &text);
    // Writes `message` as a line of standard error, after what standard output
    // holds, escaped as Out's text is.
    void Error(const QString &port, const QString &message);
    bool Several() const { return several_; }

  private:
    std::mutex mutex_;
    bool several_;
};
