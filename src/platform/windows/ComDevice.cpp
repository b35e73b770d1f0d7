#include "ComDevice.h"

#include <windows.h>

#include <cstring>

namespace win
{

struct ComDevice::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // One event per direction: a write never waits on the read's signal.
    OVERLAPPED read{};
    OVERLAPPED write{};
    // A read in flight (started by PrepareWait or left by nobody else), and the
    // byte the system writes into when it completes.
    bool readPending = false;
    std::uint8_t readByte = 0;
    // A read PrepareWait started that ended at once: its count and error, for
    // the next ReadOne.
    bool readEnded = false;
    DWORD endedDone = 0;
    DWORD endedError = 0;
    // The time-outs ReadOne's reads run with, and whether the device holds them
    // now (a wait's read runs with none).
    COMMTIMEOUTS timeouts{};
    bool waitTimeouts = false;
};

namespace
{

static_assert(sizeof(::DCB) == 28, "the stored record is the Win32 DCB byte for byte");
static_assert(sizeof(::COMMTIMEOUTS) == 20);

// Waits for an operation that was cancelled or has completed, and tells which.
// True with `*done` bytes when it completed, false with the error otherwise.
bool finish(HANDLE h, OVERLAPPED &ov, DWORD *done, DWORD *error)
{
    if (GetOverlappedResult(h, &ov, done, TRUE))
        return true;
    *error = GetLastError();
    return false;
}

} // namespace

ComDevice::ComDevice() : s_(new State)
{
    // Manual-reset, so that the state stays readable for a wait set until the
    // next read resets it.
    s_->read.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    s_->write.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

ComDevice::~ComDevice()
{
    Close();
    for (HANDLE event : {s_->read.hEvent, s_->write.hEvent})
        if (event)
            CloseHandle(event);
    delete s_;
}

std::uint32_t ComDevice::Open(const std::string &path)
{
    Close();
    if (!s_->read.hEvent || !s_->write.hEvent)
        return ERROR_NOT_ENOUGH_MEMORY;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    // A name that leads to something else (a file, a pipe) has no line state:
    // no stored name may make the program write into it.
    DCB probe{};
    probe.DCBlength = sizeof probe;
    if (GetFileType(h) != FILE_TYPE_CHAR || !GetCommState(h, &probe)) {
        CloseHandle(h);
        return ERROR_BAD_DEVICE;
    }
    s_->handle = h;
    return 0;
}

bool ComDevice::IsOpen() const
{
    return s_->handle != INVALID_HANDLE_VALUE;
}

void ComDevice::Close()
{
    if (s_->handle == INVALID_HANDLE_VALUE)
        return;
    CancelIoEx(s_->handle, nullptr);
    // The system writes into the OVERLAPPED of a read in flight until it ends.
    if (s_->readPending) {
        DWORD done = 0, error = 0;
        finish(s_->handle, s_->read, &done, &error);
        s_->readPending = false;
    }
    s_->readEnded = false;
    CloseHandle(s_->handle);
    s_->handle = INVALID_HANDLE_VALUE;
}

std::uint32_t ComDevice::SetState(const void *dcb28)
{
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    DCB dcb;
    std::memcpy(&dcb, dcb28, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    return SetCommState(s_->handle, &dcb) ? 0 : GetLastError();
}

std::uint32_t ComDevice::GetState(void *dcb28)
{
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(s_->handle, &dcb))
        return GetLastError();
    std::memcpy(dcb28, &dcb, sizeof dcb);
    return 0;
}

std::uint32_t ComDevice::SetTimeouts(const std::uint32_t (&t)[5])
{
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    s_->timeouts = COMMTIMEOUTS{t[0], t[1], t[2], t[3], t[4]};
    if (!SetCommTimeouts(s_->handle, &s_->timeouts))
        return GetLastError();
    s_->waitTimeouts = false;
    return 0;
}

std::uint32_t ComDevice::Write(const void *data, std::uint32_t count, std::uint32_t boundMs)
{
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    const auto *next = static_cast<const std::uint8_t *>(data);
    std::uint32_t left = count;
    const ULONGLONG deadline = GetTickCount64() + boundMs;
    while (left > 0) {
        OVERLAPPED &ov = s_->write;
        ov.Offset = ov.OffsetHigh = 0;
        ResetEvent(ov.hEvent);
        DWORD done = 0;
        if (!WriteFile(s_->handle, next, left, &done, &ov)) {
            DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING)
                return error;
            const ULONGLONG now = GetTickCount64();
            const DWORD wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
            if (WaitForSingleObject(ov.hEvent, wait) != WAIT_OBJECT_0) {
                // Flow control held the line for the whole bound: the bytes that
                // went out meanwhile are counted, the rest given up.
                CancelIoEx(s_->handle, &ov);
                if (!finish(s_->handle, ov, &done, &error) && error != ERROR_OPERATION_ABORTED)
                    return error;
                return done == left ? 0 : WAIT_TIMEOUT;
            }
            if (!finish(s_->handle, ov, &done, &error))
                return error;
        }
        if (done == 0 && GetTickCount64() >= deadline)
            return WAIT_TIMEOUT;
        next += done;
        left -= done;
    }
    return 0;
}

// Starts the one-byte read; true when it is in flight, false when it ended at
// once (then *done and *error say how).
bool ComDevice::startRead(unsigned long *done, unsigned long *error)
{
    OVERLAPPED &ov = s_->read;
    ov.Offset = ov.OffsetHigh = 0;
    ResetEvent(ov.hEvent);
    *done = 0;
    *error = 0;
    if (ReadFile(s_->handle, &s_->readByte, 1, done, &ov))
        return false;
    *error = GetLastError();
    if (*error != ERROR_IO_PENDING)
        return false;
    *error = 0;
    s_->readPending = true;
    return true;
}

ComDevice::Read ComDevice::ReadOne(std::uint8_t *byte, std::uint32_t limitMs, std::uint32_t *error)
{
    *error = 0;
    if (!IsOpen()) {
        *error = ERROR_INVALID_HANDLE;
        return Read::Failed;
    }
    DWORD done = 0;
    DWORD failure = 0;
    bool completed = !s_->readPending;
    if (s_->readEnded) {
        s_->readEnded = false;
        done = s_->endedDone;
        if (s_->endedError != 0) {
            *error = s_->endedError;
            return Read::Failed;
        }
    } else if (!s_->readPending) {
        if (s_->waitTimeouts && SetCommTimeouts(s_->handle, &s_->timeouts))
            s_->waitTimeouts = false;
        completed = !startRead(&done, &failure);
        if (completed && failure != 0) {
            *error = failure;
            return Read::Failed;
        }
    }
    if (!completed) {
        OVERLAPPED &ov = s_->read;
        if (WaitForSingleObject(ov.hEvent, limitMs) == WAIT_OBJECT_0) {
            completed = finish(s_->handle, ov, &done, &failure);
        } else {
            // The byte may have come in while the cancel was on its way: the read
            // then completed, and its byte is the caller's.
            CancelIoEx(s_->handle, &ov);
            completed = finish(s_->handle, ov, &done, &failure);
            s_->readPending = false;
            if (!completed && failure == ERROR_OPERATION_ABORTED)
                return Read::TimedOut;
        }
        s_->readPending = false;
        if (!completed) {
            *error = failure;
            return Read::Failed;
        }
    }
    if (done != 1)
        return Read::TimedOut; // the time-out record ran out first
    *byte = s_->readByte;
    return Read::Byte;
}

void ComDevice::PurgeInput()
{
    if (!IsOpen())
        return;
    PurgeComm(s_->handle, PURGE_RXCLEAR | PURGE_RXABORT);
    // A read in flight was aborted by the purge, or took a byte that is stale
    // now: either way it is over.
    s_->readEnded = false;
    if (s_->readPending) {
        CancelIoEx(s_->handle, &s_->read);
        DWORD done = 0, error = 0;
        finish(s_->handle, s_->read, &done, &error);
        s_->readPending = false;
    }
}

std::uint32_t ComDevice::CheckDevice()
{
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(s_->handle, &errors, &status) ? 0 : GetLastError();
}

void *ComDevice::PrepareWait()
{
    if (!IsOpen())
        return nullptr;
    if (!s_->readPending && !s_->readEnded) {
        // With the designed time-outs the read would end every 100 ms with
        // nothing and wake an idle wait ten times a second.
        COMMTIMEOUTS none{0, 0, 0, 0, 0};
        if (!s_->waitTimeouts && SetCommTimeouts(s_->handle, &none))
            s_->waitTimeouts = true;
        DWORD done = 0, error = 0;
        // A read that ended at once (a byte was there, or the device is gone):
        // the wait must not sleep, and the next ReadOne gives what it found.
        if (!startRead(&done, &error) && !s_->readEnded) {
            s_->readEnded = true;
            s_->endedDone = done;
            s_->endedError = error;
            SetEvent(s_->read.hEvent);
        }
    } else if (s_->readEnded) {
        SetEvent(s_->read.hEvent);
    }
    return s_->read.hEvent;
}

bool IsGoneError(std::uint32_t error)
{
    switch (error) {
    case ERROR_BAD_COMMAND:       // the driver lost its device
    case ERROR_NOT_READY:         // ClearCommError on a line whose far end closed
    case ERROR_OPERATION_ABORTED: // a read ended by the removal, not by us
    case ERROR_ACCESS_DENIED:     // a handle of a removed adapter
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE:
    case ERROR_BROKEN_PIPE:
    case ERROR_HANDLE_EOF:
        return true;
    default:
        return false;
    }
}

} // namespace win
