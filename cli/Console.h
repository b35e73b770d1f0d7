#pragma once
// Standard output and standard error, shared by the ports' threads: every line
// is written whole. With several ports each message carries the port's name.

#include <QByteArray>
#include <QString>
#include <mutex>

class Console
{
  public:
    explicit Console(bool severalPorts) : several_(severalPorts) {}
    // Writes `text` to standard output as it is, at once.
    void Out(const QByteArray &text);
    // Writes `message` as a line of standard error, after what standard output holds.
    void Error(const QString &port, const QString &message);
    bool Several() const { return several_; }

  private:
    std::mutex mutex_;
    bool several_;
};
