#include "controller/Serialport.h"

#include "platform/LineWatch.h"
#include "platform/ModeText.h"
#include "platform/NetLine.h"
#include "platform/NetPort.h"
#include "platform/PortDevice.h"
#include "platform/PortLine.h"
#include "platform/WaitSet.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace
{

using Clock = std::chrono::steady_clock;

// After a reconnection that ran into the bound the next attempt waits at least
// this long, doubling up to the cap: a window timer or the test cycle sending
// commands to a server that does not answer must not turn into a loop of
// connection attempts, each of which holds the window for the connection bound.
constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kLongestRetry{8000};

LineSettingsRunner &lineSettingsRunner()
{
    static LineSettingsRunner runner;
    return runner;
}

} // namespace

LineSettingsRunner SetLineSettingsRunner(LineSettingsRunner runner)
{
    LineSettingsRunner old = std::move(lineSettingsRunner());
    lineSettingsRunner() = std::move(runner);
    return old;
}

TSerialPort::TSerialPort()
{
    Config.dwSize = kCommConfigWin32Size;
    Config.dcb.DCBlength = sizeof(DCB);
    Config.dcb.BaudRate = 0;
    Timeouts.ReadIntervalTimeout = MAXDWORD;
    Timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    Timeouts.ReadTotalTimeoutConstant = 100;
    Timeouts.WriteTotalTimeoutMultiplier = 0;
    Timeouts.WriteTotalTimeoutConstant = 0;
    DcbPtr = &Config.dcb;
    TimeoutsPtr = &Timeouts;
}

TSerialPort::~TSerialPort() = default;

bool TSerialPort::IsOpen() const
{
    return PortHandle != nullptr;
}

bool TSerialPort::openNetwork(const QString &name, const DCB &settings, bool &handled)
{
    const std::optional<NetPortName> net = NetPortOf(name);
    handled = net.has_value();
    if (!net)
        return false;
    heldName_ = name;
    if (!net->address) {
        Failure = PortFailure::OfAddress(net->error);
        lastOpenError_ = EINVAL;
        notify(LinkEvent::OpenFailed);
        return false;
    }
    auto line = std::make_unique<NetLine>();
    const NetOpenResult opened = line->Open(*net->address, settings);
    if (!opened) {
        Failure = PortFailure::OfNetOpen(*net->address, opened);
        lastOpenError_ = opened.error != 0 ? opened.error : EIO;
        notify(LinkEvent::OpenFailed);
        return false;
    }
    Net = line.get();
    PortHandle = std::move(line);
    NetBackOff = std::chrono::milliseconds{0};
    Failure = {};
    hungUp_ = false;
    notify(LinkEvent::Opened);
    return true;
}

void TSerialPort::netLost()
{
    Net->Close();
    Failure = PortFailure::OfNetLost(Net->Address());
    // The first attempt to reconnect is the next command itself.
    NetRetryAt = Clock::now();
    NetBackOff = std::chrono::milliseconds{0};
    notify(LinkEvent::ConnectionLost);
}

std::unique_ptr<LineWatch> TSerialPort::WatchConnection(QObject *parent)
{
    if (!Net || !Net->IsOpen() || Net->Failed())
        return nullptr;
    return std::make_unique<LineWatch>(*Net, parent);
}

bool TSerialPort::HasIdleDevice() const
{
    return PortHandle && !Net && !hungUp_;
}

std::unique_ptr<LineWatch> TSerialPort::WatchDevice(QObject *parent)
{
    if (!HasIdleDevice())
        return nullptr;
    return std::make_unique<LineWatch>(*PortHandle, parent);
}

bool TSerialPort::HasLine() const
{
    return PortHandle && PortHandle->IsOpen();
}

bool TSerialPort::AddLineTo(WaitSet &set, int key)
{
    if (!HasLine())
        return false;
    set.AddLine(*PortHandle, key);
    return true;
}

void TSerialPort::CheckConnection()
{
    if (Net && Net->IsOpen() && !Net->Poll())
        netLost();
}

bool TSerialPort::ready()
{
    return PortHandle && (!Net || netReady());
}

bool TSerialPort::netReady()
{
    if (Net->IsOpen() && !Net->Failed())
        return true;
    if (Net->IsOpen())
        netLost();
    if (Clock::now() < NetRetryAt)
        return false;
    const NetAddress address = Net->Address();
    const NetOpenResult opened = Net->Open(address, *DcbPtr);
    if (opened) {
        NetBackOff = std::chrono::milliseconds{0};
        Failure = {};
        notify(LinkEvent::Reconnected);
        return true;
    }
    const PortFailure why = PortFailure::OfNetOpen(address, opened);
    const bool news = why != Failure;
    Failure = why;
    if (news)
        notify(LinkEvent::ConnectionLost);
    // A refusal costs nothing, so the next command tries again and finds a
    // restarted server at once; an attempt that ran into the bound is spaced out.
    if (opened.failure == NetOpenFailure::Timeout ||
        opened.failure == NetOpenFailure::UnknownHost) {
        NetBackOff =
            std::min(NetBackOff.count() == 0 ? kFirstRetry : NetBackOff * 2, kLongestRetry);
        NetRetryAt = Clock::now() + NetBackOff;
    }
    return false;
}

bool TSerialPort::openDevice(const QString &name)
{
    // No caller opens over an open port; should one, the old port is let go first
    // so that a descriptor can never be lost.
    if (IsOpen())
        ClosePort();
    heldName_ = name;
    auto line = std::make_unique<DeviceLine>();
    if (!line->Open(name)) {
        lastOpenError_ = errno;
        Failure = PortFailure::OfSystem(lastOpenError_);
        notify(LinkEvent::OpenFailed);
        return false;
    }
    PortHandle = std::move(line);
    Failure = {};
    hungUp_ = false;
    return true;
}

void TSerialPort::notify(LinkEvent event)
{
    if (observer_)
        observer_(event);
}

void TSerialPort::lineHungUp()
{
    if (hungUp_ || !PortHandle)
        return;
    hungUp_ = true;
    notify(LinkEvent::HungUp);
}

void TSerialPort::lineFailed()
{
    // A device stays open, hung up, until it is reopened or closed; a dropped
    // connection is let go at once, so that the server's single slot and our
    // lock are free again and the next command connects anew.
    if (Net)
        netLost();
    else
        lineHungUp();
}

void TSerialPort::applyDcb()
{
    // A dropped connection or a hung-up device gets the held settings when it is
    // reopened.
    if (PortHandle && PortHandle->IsOpen() && !PortHandle->Failed())
        PortHandle->ApplySettings(*DcbPtr);
}

bool TSerialPort::OpenPort(const QString &name, const QString &definition)
{
    if (IsOpen())
        ClosePort();
    // A network line is handed its settings as it opens (RFC 2217 sends them
    // then), so they are complete before it is asked to.
    DCB settings = *DcbPtr;
    BuildCommDCB(definition, settings);
    bool network = false;
    if (openNetwork(name, settings, network)) {
        *DcbPtr = settings;
        return true;
    }
    if (network)
        return false;
    if (!openDevice(name))
        return false;
    BuildCommDCB(definition, *DcbPtr);
    applyDcb();
    notify(LinkEvent::Opened);
    return true;
}

bool TSerialPort::OpenPortStored(const QString &name)
{
    if (DcbPtr->BaudRate == 0) {
        heldName_ = name;
        lastOpenError_ = 0;
        notify(LinkEvent::OpenFailed);
        return false;
    }
    if (IsOpen())
        ClosePort();
    bool network = false;
    if (openNetwork(name, *DcbPtr, network))
        return true;
    if (network)
        return false;
    if (!openDevice(name))
        return false;
    applyDcb();
    notify(LinkEvent::Opened);
    return true;
}

bool TSerialPort::ReopenHeld()
{
    if (heldName_.isEmpty())
        return false;
    // A hung-up device is let go quietly: what follows is an open, not a close.
    if (PortHandle && !Net)
        PortHandle.reset();
    hungUp_ = false;
    return OpenPortStored(heldName_);
}

bool TSerialPort::ClosePort()
{
    if (!PortHandle)
        return false;
    PortHandle->Close();
    PortHandle.reset();
    Net = nullptr;
    Failure = {};
    hungUp_ = false;
    notify(LinkEvent::Closed);
    return true;
}

bool TSerialPort::WriteData(const void *buffer, int count)
{
    if (count < 0 || (count > 0 && buffer == nullptr) || !ready())
        return false;
    const bool written = PortHandle->WriteData(buffer, count);
    if (!written && PortHandle->Failed())
        lineFailed();
    return written;
}

ReadResult TSerialPort::ReadByte(std::uint8_t *buffer, int milliseconds)
{
    if (!PortHandle || !PortHandle->IsOpen() || buffer == nullptr)
        return ReadResult::Failed;
    // The port's own read time-out ends every read after 100 ms; a negative wait is
    // the platform's "infinite", so that one applies then as well.
    const int limit =
        milliseconds < 0 ? static_cast<int>(TimeoutsPtr->ReadTotalTimeoutConstant)
                         : std::min<long long>(milliseconds, TimeoutsPtr->ReadTotalTimeoutConstant);
    const ReadResult result = PortHandle->ReadByte(buffer, limit);
    if (result == ReadResult::Failed && PortHandle->Failed())
        lineFailed();
    return result;
}

void TSerialPort::DiscardInput()
{
    if (!ready())
        return;
    PortHandle->DiscardInput();
    // Discarding reads what a connection holds, and so finds a connection that
    // dropped while the window was idle (a device server restarted): the command
    // about to start then goes out on a new one.
    if (Net && Net->Failed() && netReady())
        PortHandle->DiscardInput();
}

bool TSerialPort::ShowConfigDialog(const QString &name, QWidget *owner)
{
    // A network port is not connected to for the dialog: a server that takes a
    // single connection would refuse it while we hold the port, or drop ours.
    const std::optional<NetPortName> net = NetPortOf(name);
    const PortDeviceInfo info = net ? ProbeNetPort(name, *net, false) : ProbePort(name);
    // A missing device is shown too: the dialog is where it gets one.
    if (info.state == PortState::NoSuchName)
        return false;
    DCB edited = *DcbPtr;
    // With no line configuration held (an empty store gives an all-zero record)
    // the dialog starts from the program's default settings, so that what it
    // confirms is a whole configuration: binary mode, DTR and RTS on.
    if (edited.BaudRate == 0) {
        edited.DCBlength = sizeof(DCB);
        BuildCommDCB(kDefaultModeDefinition, edited);
    }
    const LineSettingsRunner &run = lineSettingsRunner();
    if (!run || !run(edited, info, owner))
        return false;
    *DcbPtr = edited;
    if (IsOpen())
        applyDcb();
    return true;
}

DWORD TSerialPort::GetBaudRate() const
{
    return DcbPtr->BaudRate;
}
