#include "ui/PortStatus.h"

#include "platform/FileSystem.h"
#include "platform/LineWatch.h"
#include "platform/NetPort.h"

#include "platform/PortDevice.h"
#include "platform/PortLinks.h"
#include "texts/PortTexts.h"
#include "ui/LineChoices.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStatusBar>

#include <cerrno>
#include <cstdint>
#include <functional>

namespace
{

QChar parityLetter(BYTE parity)
{
    switch (parity) {
    case ODDPARITY:
        return QLatin1Char('O');
    case EVENPARITY:
        return QLatin1Char('E');
    case MARKPARITY:
        return QLatin1Char('M');
    case SPACEPARITY:
        return QLatin1Char('S');
    default:
        return QLatin1Char('N');
    }
}

QString stopBitsText(BYTE stopBits)
{
    switch (stopBits) {
    case ONE5STOPBITS:
        return QStringLiteral("1.5");
    case TWOSTOPBITS:
        return QStringLiteral("2");
    default:
        return QStringLiteral("1");
    }
}

// Whether a character device is there at `path` now (links followed).
bool deviceThere(const QString &path)
{
    const std::optional<FileNode> node = FileNodeAt(path);
    return node && node->type == FileNode::Type::CharacterDevice;
}

// `path` and every folder above it that exists, nearest first: the folder of
// the path itself, or the nearest one left when it is gone with its device.
void addFoldersOn(const QString &path, QStringList &folders)
{
    QString folder = QFileInfo(path).absolutePath();
    while (!folder.isEmpty()) {
        if (QFileInfo(folder).isDir()) {
            if (!folders.contains(folder))
                folders << folder;
            return;
        }
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            return;
        folder = up;
    }
}

} // namespace

QString WrappedTipText(const QString &text)
{
    // The lines are broken here: a tooltip wraps by itself only as rich text,
    // and Qt then narrows a short one to a column a few words wide.
    QStringList lines;
    QString line;
    for (const QString &word : text.split(u' ')) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > kTipColumnCount) {
            lines << line.toHtmlEscaped();
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    lines << line.toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre\">") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

namespace
{

// The status line: one line cut at its width with "…", whole in a tooltip that
// wraps, and a click for the line settings dialog.
class StatusLabel : public QLabel
{
  public:
    StatusLabel(QWidget *parent, std::function<void()> onClick)
        : QLabel(parent), onClick_(std::move(onClick))
    {
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        // Any width: what does not fit is cut, not pushed past the window's edge.
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setLine(const QString &brief, const QString &whole)
    {
        brief_ = brief;
        setToolTip(WrappedTipText(whole));
        elide();
    }

  protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onClick_)
            onClick_();
        QLabel::mouseReleaseEvent(event);
    }

  private:
    void elide()
    {
        const int room = contentsRect().width();
        setText(room > 0 ? fontMetrics().elidedText(brief_, Qt::ElideRight, room) : brief_);
    }

    std::function<void()> onClick_;
    QString brief_;
};

} // namespace

QString ShortLineSettings(const DCB &dcb)
{
    const LineChoices c = ChoicesFromDcb(dcb);
    return QStringLiteral("%1 %2%3%4")
        .arg(c.baudRate)
        .arg(c.byteSize)
        .arg(parityLetter(c.parity))
        .arg(stopBitsText(c.stopBits));
}

QString PortStateWords(const PortStatusFacts &f)
{
    using State = PortStatusFacts::State;
    switch (f.state) {
    case State::NoPort:
        return PortStatus::tr("No port chosen");
    // Each follows the port, its device and its line settings on the status bar.
    case State::Open:
        //: The port's state
        return PortStatus::tr("open");
    case State::Reopened:
        //: The port's state: its adapter was unplugged and is back
        return PortStatus::tr("open again: the device came back");
    case State::Closed:
        //: The port's state
        return PortStatus::tr("not open");
    case State::NotOpen:
        //: The port's state; %1 is why it could not be opened
        return PortStatus::tr("not open: %1").arg(f.reason);
    case State::Gone:
        if (f.reason.isEmpty())
            //: The port's state: its adapter was unplugged
            return PortStatus::tr("device gone (hung up); it will be reopened when it returns");
        //: The port's state: its adapter was unplugged, is back and cannot be
        //: opened; %1 says why
        return PortStatus::tr("device gone (hung up); it will be reopened when it "
                              "returns (back, but %1)")
            .arg(f.reason);
    case State::Lost:
        // What to do comes before why: the window is narrow, and the reason,
        // which may be cut at its edge, is in the tooltip in full.
        //: The network port's state; %1 says how the connection ended
        return PortStatus::tr("connection lost; the next command reconnects (%1)").arg(f.reason);
    case State::Reconnected:
        //: The network port's state: it connected again after the connection dropped
        return PortStatus::tr("open again: connected anew");
    case State::Shared:
        //: The port's state; %1 says that another program may be using the line
        return PortStatus::tr("open; %1").arg(f.reason.isEmpty() ? LineSharedText() : f.reason);
    }
    return {};
}

QString PortStatusText(const PortStatusFacts &f)
{
    if (f.state == PortStatusFacts::State::NoPort)
        return PortStateWords(f);
    QString where = f.name;
    if (!f.device.isEmpty())
        where += QStringLiteral(" → ") + f.device;
    return where + QStringLiteral(" · ") + f.line + QStringLiteral(" · ") + PortStateWords(f);
}

QString PortStatusBriefText(const PortStatusFacts &f)
{
    if (f.state == PortStatusFacts::State::NoPort)
        return PortStateWords(f);
    QString text = f.name + QLatin1Char(' ') + PortStateWords(f);
    if (!f.device.isEmpty())
        text += QStringLiteral(" · → ") + f.device;
    return text + QStringLiteral(" · ") + f.line;
}

PortStatus::PortStatus(TSerialPort &port, QStatusBar *bar) : QObject(bar), port_(port)
{
    label_ = new StatusLabel(bar, [this] { emit clicked(); });
    label_->setObjectName(QStringLiteral("PortStatusLabel"));
    bar->addWidget(label_, 1);
    bar->setSizeGripEnabled(false);
    show(PortStatusFacts::State::NoPort);
    port_.SetLinkObserver([this](LinkEvent event) { onLinkEvent(event); });
    connect(&watch_, &QFileSystemWatcher::directoryChanged, this, &PortStatus::onFolderChanged);
}

PortStatus::~PortStatus()
{
    port_.SetLinkObserver({});
}

QString PortStatus::text() const
{
    return PortStatusText(facts_);
}

void PortStatus::ShowLineSettings(QWidget *owner)
{
    const QString name = port_.HeldName();
    if (name.isEmpty())
        return;
    if (port_.ShowConfigDialog(name, owner) && !port_.IsOpen())
        port_.ReopenHeld();
}

void PortStatus::show(PortStatusFacts::State state, const QString &reason)
{
    facts_.state = state;
    facts_.name = port_.HeldName();
    facts_.device = PortTargetOf(facts_.name);
    facts_.line = ShortLineSettings(port_.Dcb());
    facts_.reason = reason;
    static_cast<StatusLabel *>(label_)->setLine(PortStatusBriefText(facts_),
                                                PortStatusText(facts_));
}

void PortStatus::NoteReply(const TransactionResult &result)
{
    using State = PortStatusFacts::State;
    const bool open = facts_.state == State::Open || facts_.state == State::Reopened ||
                      facts_.state == State::Reconnected || facts_.state == State::Shared;
    if (!open)
        return;
    if (result.outcome == TransactionOutcome::Garbage ||
        result.outcome == TransactionOutcome::NoAnswer) {
        // Whoever else has the device open may be taking the replies.
        const std::vector<LineSharer> sharers = OtherOpenersOf(port_.HeldName());
        if (result.outcome == TransactionOutcome::Garbage || !sharers.empty())
            show(State::Shared, LineSharedText(sharers));
    } else if (result.ok() && facts_.state == State::Shared)
        show(State::Open);
}

void PortStatus::onLinkEvent(LinkEvent event)
{
    using State = PortStatusFacts::State;
    if (reopening_)
        return;
    awaitingReturn_ = event == LinkEvent::HungUp;
    switch (event) {
    case LinkEvent::Opened:
        disarmWatch();
        show(State::Open);
        watchConnection();
        watchDevice();
        break;
    case LinkEvent::Reconnected:
        show(State::Reconnected);
        watchConnection();
        break;
    case LinkEvent::ConnectionLost:
        unwatchConnection();
        show(State::Lost, PortFailureText(port_.LastFailure()));
        break;
    case LinkEvent::Closed:
        unwatchConnection();
        unwatchDevice();
        disarmWatch();
        show(State::Closed);
        break;
    case LinkEvent::OpenFailed: {
        unwatchConnection();
        unwatchDevice();
        disarmWatch();
        if (port_.LastOpenError() == 0) {
            show(State::NotOpen, tr("no line settings held"));
            break;
        }
        // A network port's reason is the one its own attempt met: probing it again
        // would connect once more and could wait out another connect bound.
        const bool network = NetPortOf(port_.HeldName()).has_value();
        show(State::NotOpen,
             PortNotOpenText(network, port_.LastFailure(),
                             network ? PortDeviceInfo{} : ProbePort(port_.HeldName())));
        break;
    }
    case LinkEvent::HungUp:
        unwatchDevice();
        show(State::Gone);
        armWatch();
        break;
    }
}

QStringList PortWatchFolders(const QString &name)
{
    QStringList folders;
    const QString link = PortLinkPath(name);
    if (!link.isEmpty())
        addFoldersOn(link, folders);
    // An address is no file: its folders would be made up of its text.
    if (NetPortOf(name))
        return folders;
    if (const std::optional<QString> path = ResolvePortName(name)) {
        addFoldersOn(*path, folders);
        // A stable name may lead on through links of its own (by-id -> ttyUSB0).
        const QFileInfo info(*path);
        if (info.isSymLink())
            addFoldersOn(info.symLinkTarget(), folders);
        const QString device = PortTargetOf(name);
        if (!device.isEmpty())
            addFoldersOn(device, folders);
    }
    return folders;
}

bool PortDeviceThere(const QString &name)
{
    if (NetPortOf(name))
        return true;
    const std::optional<QString> path = ResolvePortName(name);
    return path && deviceThere(*path);
}

void PortStatus::armWatch()
{
    const QStringList folders = PortWatchFolders(port_.HeldName());
    const QStringList old = watch_.directories();
    for (const QString &folder : old) {
        if (!folders.contains(folder))
            watch_.removePath(folder);
    }
    for (const QString &folder : folders) {
        if (!old.contains(folder))
            watch_.addPath(folder);
    }
}

void PortStatus::watchConnection()
{
    unwatchConnection();
    connection_ = port_.WatchConnection();
    if (!connection_)
        return;
    // What arrives is only taken in (a late reply is dropped by the next command);
    // a connection found closed is let go, and that comes back as ConnectionLost.
    connect(connection_.get(), &LineWatch::Input, this, [this] { port_.CheckConnection(); });
    connect(connection_.get(), &LineWatch::HungUp, this, [this] { port_.CheckConnection(); });
}

void PortStatus::unwatchConnection()
{
    if (!connection_)
        return;
    // Often told from the watch's own signal (CheckConnection found the
    // connection closed): it must outlive that emission.
    connection_->SetEnabled(false);
    connection_.release()->deleteLater();
}

void PortStatus::watchDevice()
{
    unwatchDevice();
    device_ = port_.WatchDevice();
    if (!device_)
        return;
    connect(device_.get(), &LineWatch::HungUp, this, [this] { onDeviceActivity(true); });
    connect(device_.get(), &LineWatch::Input, this, [this] { onDeviceActivity(false); });
}

void PortStatus::unwatchDevice()
{
    if (!device_)
        return;
    // Often told from the watch's own signal (the hang-up found there): it
    // must outlive that emission, and watch no descriptor meanwhile.
    device_->SetEnabled(false);
    device_.release()->deleteLater();
}

void PortStatus::onDeviceActivity(bool hungUp)
{
    if (!port_.HasIdleDevice()) {
        unwatchDevice();
        return;
    }
    if (hungUp) {
        // The port finds the hang-up as a command would, and tells it (HungUp):
        // the status bar says so, and the device is awaited back.
        std::uint8_t byte = 0;
        port_.ReadByte(&byte, 0);
        return;
    }
    // Input while idle is no reply to anything: each command discards what came
    // before it anyway, and left unread it would wake the window again at once.
    port_.DiscardInput();
}

void PortStatus::disarmWatch()
{
    const QStringList old = watch_.directories();
    if (!old.isEmpty())
        watch_.removePaths(old);
}

void PortStatus::onFolderChanged()
{
    if (!awaitingReturn_)
        return;
    const std::optional<QString> path = ResolvePortName(port_.HeldName());
    if (!path || !deviceThere(*path)) {
        // Folders on the way may have come or gone: watch the ones there now.
        armWatch();
        return;
    }
    reopening_ = true;
    const bool reopened = port_.ReopenHeld();
    reopening_ = false;
    if (reopened) {
        awaitingReturn_ = false;
        disarmWatch();
        show(PortStatusFacts::State::Reopened);
        watchDevice();
        return;
    }
    // Back, but refused (its permissions not set yet, held by another program):
    // keep waiting for the next change, saying why.
    const PortDeviceInfo info = ProbePort(port_.HeldName());
    show(PortStatusFacts::State::Gone, PortStateText(info));
    armWatch();
}
