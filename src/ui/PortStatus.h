#pragma once
// The status bar line under the main window's designed area: which port, the
// device it leads to, the line settings in short, and the truth about the line
// (open; not open and why; device gone; connection lost). It changes only when
// the port opens, closes, fails to open or hangs up, and when a gone device
// comes back: nothing polls. It never sends a byte.

#include "controller/Serialport.h"
#include "platform/Dcb.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <memory>

class QLabel;
class QSocketNotifier;
class QStatusBar;

// "9600 8N1", "19200 7E2", "1200 8N1.5".
QString ShortLineSettings(const DCB &dcb);

struct PortStatusFacts {
    enum class State {
        NoPort,      // nothing chosen yet
        Open,        // open
        Reopened,    // open again after its device came back
        Closed,      // closed by the program
        NotOpen,     // an open failed; `reason` says why
        Gone,        // the open port's device hung up; `reason` may say why it is not back
        Lost,        // a network port's connection dropped; `reason` says how, or why
                     // the last attempt to connect again failed
        Reconnected, // a network port connected again after a drop
    };
    State state = State::NoPort;
    QString name;   // "COM1"
    QString device; // "/dev/ttyUSB0"
    QString line;   // "9600 8N1"
    QString reason;
};

// The status bar's words for `facts`.
QString PortStatusText(const PortStatusFacts &facts);
// Its last part alone, the state of the line ("open", "not open: Busy: ..."),
// for whoever names the port and its settings elsewhere (the site window's rows).
QString PortStateWords(const PortStatusFacts &facts);

class PortStatus : public QObject
{
    Q_OBJECT
  public:
    // Shows the state of `port` in `bar` from now on.
    PortStatus(TSerialPort &port, QStatusBar *bar);
    ~PortStatus() override;

    QString text() const;
    const PortStatusFacts &facts() const { return facts_; }
    // The folders watched for a gone device's return; empty while none is gone.
    QStringList watchedFolders() const { return watch_.directories(); }

  private:
    void onLinkEvent(LinkEvent event);
    void show(PortStatusFacts::State state, const QString &reason = QString());
    // Watches every folder on the way to the held name's device (and its link),
    // the nearest existing one where the rest is gone.
    void armWatch();
    void disarmWatch();
    void onFolderChanged();
    // Watches an open network port's connection, so that a server that closes it
    // while the line is idle is shown at once, not at the next command.
    void watchConnection();
    void unwatchConnection();

    TSerialPort &port_;
    QLabel *label_ = nullptr;
    // The open port hung up, and its device is awaited back.
    bool awaitingReturn_ = false;
    // A reopen of our own is under way: what it does to the port is not news.
    bool reopening_ = false;
    PortStatusFacts facts_;
    QFileSystemWatcher watch_;
    std::unique_ptr<QSocketNotifier> connection_;
};
