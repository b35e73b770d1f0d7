#pragma once
// The program's one access to the RS-232 line of the turnstile controller.
// Every failure is a result; nothing here shows anything to the user, and only
// the settings store operations raise errors (ERegistryException).

#include "controller/Line.h"
#include "platform/Dcb.h"
#include "platform/PortDevice.h"
#include "platform/PortFailure.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class LineTransport;
class LineWatch;
class NetLine;
class QObject;
class WaitSet;
class QWidget;

// Shows the line settings dialog for `device` on `dcb`; true on OK, with `dcb`
// then holding the new settings. The window layer installs it at start-up.
using LineSettingsRunner =
    std::function<bool(DCB &dcb, const PortDeviceInfo &device, QWidget *owner)>;

// Installs `runner` (an empty one: no dialog can be shown); returns the previous.
LineSettingsRunner SetLineSettingsRunner(LineSettingsRunner runner);

// What became of the line, for whoever shows its state: a port opened, an open
// refused, a port closed, or an open port whose device hung up (unplugged). For
// a network port also: its connection dropped, or an attempt to connect again
// failed (LastFailure says why), and it connected again.
enum class LinkEvent { Opened, OpenFailed, Closed, HungUp, ConnectionLost, Reconnected };
using LinkObserver = std::function<void(LinkEvent)>;

// Where the window keeps its port and line settings, and the tool finds them.
inline const QString kStoreKeyPath = QStringLiteral("Software\\Morvalin");

class TSerialPort : public Line
{
  public:
    TSerialPort();
    ~TSerialPort() override;
    TSerialPort(const TSerialPort &) = delete;
    TSerialPort &operator=(const TSerialPort &) = delete;

    // Opens `name` ("COMn" or an absolute device path) exclusively and applies the
    // mode definition text to the held DCB. True whenever the device opened, also
    // when it rejects the line settings; false leaves no port open and the held
    // DCB untouched. A network address (tcp://HOST:PORT, rfc2217://HOST:PORT), as
    // the name or as the target of a COMn link, connects to that device server.
    bool OpenPort(const QString &name, const QString &definition);

    // As OpenPort with the held DCB unchanged; false at once, touching no device,
    // while no line configuration is held (BaudRate 0).
    bool OpenPortStored(const QString &name);

    // True when an open port was closed; false when none was open. The held
    // configuration survives.
    bool ClosePort();

    // Hands `count` bytes to the line in order; the buffer is free on return.
    // True when the write completed at once; false when no port is open or the
    // line did not take all bytes within a short bound (flow control holding it).
    bool WriteData(const void *buffer, int count) override;

    // Received: a byte was received into *buffer. TimedOut: nothing arrived within
    // the smaller of `milliseconds` and 100 ms. Failed: at once when no port is
    // open, or the read failed (device hung up or unplugged). Only on Received is
    // *buffer written.
    ReadResult ReadByte(std::uint8_t *buffer, int milliseconds) override;

    // Drops bytes that arrived but were not read, so that a late reply of an
    // earlier timed-out exchange is never taken for the next reply.
    void DiscardInput() override;

    // Our own line settings dialog on a copy of the held DCB, also for a name
    // whose device is missing. False, with no dialog, when the name is no port
    // name or no dialog runner is installed; false when cancelled. On OK the
    // settings become the held ones and are applied to the open port, if any
    // (after the dialog has pointed the name's link at the chosen device).
    bool ShowConfigDialog(const QString &name, QWidget *owner);

    DWORD GetBaudRate() const;

    // Settings store: the port name under <key>\ComSettings and the 28 DCB
    // members under <key>\DCB of the per-user registry file; the program's key
    // is kStoreKeyPath.
    void SavePortName(const QString &name, const QString &keyPath);
    QString LoadPortName(const QString &keyPath);
    void SaveDcb(const QString &keyPath);
    void LoadDcb(const QString &keyPath);

    // Also true for a network port whose connection dropped: it is reconnected
    // when the next command starts (see LastFailure for why it is not yet).
    bool IsOpen() const;

    // Why the last open failed or an open network connection was lost; None
    // while all is well.
    const PortFailure &LastFailure() const { return Failure; }

    // Told of every LinkEvent as it happens, on the caller's thread; a hang-up is
    // told once, however many reads and writes then fail.
    void SetLinkObserver(LinkObserver observer) { observer_ = std::move(observer); }
    // The name of the last open or open attempt; empty before the first.
    const QString &HeldName() const { return heldName_; }
    // The port is open, but its device hung up; reads and writes fail until a
    // ReopenHeld or a close.
    bool IsHungUp() const { return hungUp_; }
    // Why the last open failed: the system's error, or 0 when no line
    // configuration was held and no device was touched.
    int LastOpenError() const { return lastOpenError_; }
    // A network port's connection while it is up, watched so that a drop is
    // seen while the line is idle; null otherwise. Only to be watched: reading
    // is ReadByte's job (a connection's bytes are decoded there).
    std::unique_ptr<LineWatch> WatchConnection(QObject *parent = nullptr);
    // The open device while it has not hung up, watched for a hang-up while the
    // line is idle; null otherwise (also for a network port, see
    // WatchConnection).
    std::unique_ptr<LineWatch> WatchDevice(QObject *parent = nullptr);
    // An open device that has not hung up: what WatchDevice watches.
    bool HasIdleDevice() const;
    // Something is open (the device's line, or the connection while it is up)
    // for a wait set to wait on; see AddLineTo.
    bool HasLine() const;
    // Adds the open line to `set` under `key`, for an event loop to wait for
    // its input; false, adding nothing, while nothing is open.
    bool AddLineTo(WaitSet &set, int key);
    // Takes in what the connection has for us, without waiting; a connection
    // found closed is let go at once (ConnectionLost) and connected again on the
    // next command. Nothing for a device.
    void CheckConnection();
    // Opens the held name again with the held settings (after a hang-up, when the
    // device has come back); sends nothing. False leaves no port open.
    bool ReopenHeld();
    const DCB &Dcb() const { return Config.dcb; }
    DCB &Dcb() { return Config.dcb; }

  private:
    bool openDevice(const QString &name);
    bool openNetwork(const QString &name, const DCB &settings, bool &handled);
    // The line is there for a command: open, and a dropped network connection
    // connected again (within its back-off).
    bool ready();
    bool netReady();
    void netLost();
    // The line reported a failure: a device hung up, a connection to let go.
    void lineFailed();
    void applyDcb();
    void notify(LinkEvent event);
    // Marks the line hung up and tells the observer, the first time only.
    void lineHungUp();

    COMMCONFIG Config{};
    COMMTIMEOUTS Timeouts{};
    // What the Win32 handle stood for: the open line, the device or a network
    // connection (held also after the connection dropped); null while closed.
    std::unique_ptr<LineTransport> PortHandle;
    DCB *DcbPtr = nullptr;
    COMMTIMEOUTS *TimeoutsPtr = nullptr;

    // PortHandle when it is a network line: its address, reconnection and
    // back-off.
    NetLine *Net = nullptr;
    std::chrono::steady_clock::time_point NetRetryAt{};
    std::chrono::milliseconds NetBackOff{0};
    PortFailure Failure;
    LinkObserver observer_;
    QString heldName_;
    bool hungUp_ = false;
    int lastOpenError_ = 0;
};
