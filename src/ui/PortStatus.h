#pragma once
// The status bar line under the main window's designed area: which port, the
// device it leads to, the line settings in short, and the truth about the line
// (open; not open and why; device gone; connection lost). It changes only when
// the port opens, closes, fails to open or hangs up, and when a gone device
// comes back: nothing polls. It never sends a byte.

#include "controller/Protocol.h"
#include "controller/Serialport.h"
#include "platform/Dcb.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <memory>

class QLabel;
class LineWatch;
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
        Shared,      // open, and what came back was no reply: another program may
                     // be using the line
    };
    State state = State::NoPort;
    QString name;   // "COM1"
    QString device; // "/dev/ttyUSB0"
    QString line;   // "9600 8N1"
    QString reason;
};

// The status bar's words for `facts`, whole (its tooltip, and text()).
QString PortStatusText(const PortStatusFacts &facts);
// Its last part alone, the state of the line ("open", "not open: Busy: ..."),
// for whoever names the port and its settings elsewhere (the site window's rows).
QString PortStateWords(const PortStatusFacts &facts);
// The same in the order the status bar shows them: the port, its state and what
// to do first, where it leads and how the line is set last, so that what the
// window's edge cuts off is what is needed least.
QString PortStatusBriefText(const PortStatusFacts &facts);

// Every folder on the way from a port name to its device (its COMn link's, the
// device's, a stable name's), the nearest existing one where the rest is gone:
// watched, they tell of a link pointed elsewhere and of a device that comes or
// goes. Only the link's for a network port.
QStringList PortWatchFolders(const QString &name);
// A device is there at the end of the name's links now (nothing is opened); a
// network port is taken to be there.
bool PortDeviceThere(const QString &name);

// `text` as a rich text tooltip in lines of at most kTipColumnCount characters,
// broken at spaces (a longer word keeps a line of its own).
inline constexpr int kTipColumnCount = 80;
QString WrappedTipText(const QString &text);

class PortStatus : public QObject
{
    Q_OBJECT
  public:
    // Shows the state of `port` in `bar` from now on.
    PortStatus(TSerialPort &port, QStatusBar *bar);
    ~PortStatus() override;

    // The whole text; the label shows PortStatusBriefText, cut to its width.
    QString text() const;
    QLabel *label() const { return label_; }
    const PortStatusFacts &facts() const { return facts_; }

    // The line settings dialog for the held port, which says in full why it is
    // not open and lets the technician point it at another device. On OK, a port
    // that is not open is tried again with the settings chosen.
    void ShowLineSettings(QWidget *owner);

    // What a transaction on the open line met: bytes that are no reply, or none
    // while another process has the device open, say that another program may
    // be using it, until a transaction goes through again.
    void NoteReply(const TransactionResult &result);

    // The folders watched for a gone device's return; empty while none is gone.
    QStringList watchedFolders() const { return watch_.directories(); }

  signals:
    // The status bar was clicked: the window answers with ShowLineSettings.
    void clicked();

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
    // Watches an open device's descriptor the same way, so that an adapter
    // pulled while the line is idle is shown at once. Nothing polls on a timer:
    // the descriptor wakes the window only when it hangs up or input arrives.
    void watchDevice();
    void unwatchDevice();
    void onDeviceActivity(bool hungUp);

    TSerialPort &port_;
    QLabel *label_ = nullptr;
    // The open port hung up, and its device is awaited back.
    bool awaitingReturn_ = false;
    // A reopen of our own is under way: what it does to the port is not news.
    bool reopening_ = false;
    PortStatusFacts facts_;
    QFileSystemWatcher watch_;
    std::unique_ptr<LineWatch> connection_;
    std::unique_ptr<LineWatch> device_;
};
