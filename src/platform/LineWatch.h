#pragma once
// An idle line watched from the Qt event loop, so that a hang-up or input
// nobody asked for wakes the window while no command runs: a socket notifier
// over the line's descriptor on Linux, an event notifier on Windows, both
// inside the platform half.

#include <QObject>

#include <memory>

class LineTransport;

class LineWatch : public QObject
{
    Q_OBJECT

  public:
    // Watches `line`, which must stay open and outlive the watch, from the event
    // loop of the calling thread. A line with nothing to watch is watched not at
    // all.
    explicit LineWatch(LineTransport &line, QObject *parent = nullptr);
    ~LineWatch() override;

    // Off: no signal until on again (say while the watch is being let go from
    // one of its own signals).
    void SetEnabled(bool enabled);

  signals:
    // Something came that nothing asked for; reading it is the line's job.
    void Input();
    // The line hung up or failed; its next read says so.
    void HungUp();

  private:
    struct Native;
    std::unique_ptr<Native> native_;
};
