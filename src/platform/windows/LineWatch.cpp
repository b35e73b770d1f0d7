#include "platform/LineWatch.h"

#include "platform/PortLine.h"
#include "platform/windows/LineNative.h"

#include <QPointer>
#include <QWinEventNotifier>

struct LineWatch::Native {
    LineTransport *line = nullptr;
    std::unique_ptr<QWinEventNotifier> notifier;
    bool enabled = true;
};

LineWatch::LineWatch(LineTransport &line, QObject *parent)
    : QObject(parent), native_(std::make_unique<Native>())
{
    native_->line = &line;
    const std::intptr_t event = LineWaitEvent(line);
    if (event == -1 || event == 0)
        return;
    native_->notifier = std::make_unique<QWinEventNotifier>(reinterpret_cast<Qt::HANDLE>(event));
    connect(native_->notifier.get(), &QWinEventNotifier::activated, this, [this] {
        QPointer<LineWatch> alive(this);
        native_->notifier->setEnabled(false);
        LineTransport &line = *native_->line;
        // The event tells only that the line's wait ended: a device's read took
        // a byte or failed. One read tells which; the byte is input nobody asked
        // for, which the window drops anyway.
        if (dynamic_cast<DeviceLine *>(&line)) {
            std::uint8_t byte = 0;
            const ReadResult result = line.ReadByte(&byte, 0);
            if (result == ReadResult::Failed) {
                // Failed for good: watched no more, or the wait would end at once
                // again and again.
                emit HungUp();
                return;
            }
            if (result == ReadResult::Received)
                emit Input();
        } else {
            emit Input();
        }
        // A handler may let the watch go, or close the line.
        if (!alive || !line.IsOpen() || line.Failed())
            return;
        const std::intptr_t next = LineWaitEvent(line);
        if (next == -1 || next == 0)
            return;
        native_->notifier->setHandle(reinterpret_cast<Qt::HANDLE>(next));
        native_->notifier->setEnabled(native_->enabled);
    });
}

LineWatch::~LineWatch() = default;

void LineWatch::SetEnabled(bool enabled)
{
    native_->enabled = enabled;
    if (native_->notifier)
        native_->notifier->setEnabled(enabled);
}
