#pragma once
// A Windows communications device, opened and driven with the Win32 serial API
// exactly as the design names it. Private to the Windows half of the platform
// layer. No Win32 type appears here: the DCB record the program keeps shares its
// names (DCB, DWORD, NOPARITY ...) with <windows.h>, so the two never meet in one
// translation unit, and the record crosses as its 28 bytes.

#include <cstdint>
#include <string>

namespace win
{

class ComDevice
{
  public:
    enum class Read { Byte = 0, Failed = 1, TimedOut = 2 };

    ComDevice();
    ~ComDevice();
    ComDevice(const ComDevice &) = delete;
    ComDevice &operator=(const ComDevice &) = delete;

    // CreateFileA on `path` ("\\.\COM12") for reading and writing, shared with
    // nobody, overlapped, with the designed time-outs set. 0, or the Win32 error
    // (ERROR_FILE_NOT_FOUND: no such port; ERROR_ACCESS_DENIED: another program
    // holds it; ERROR_BAD_DEVICE: the name opened something without a line
    // state, as Wine does for a COM link that leads nowhere). Opening an open
    // device closes it first.
    std::uint32_t Open(const std::string &path);
    bool IsOpen() const;
    // CloseHandle, after cancelling what is still in flight.
    void Close();

    // SetCommState with the record's 28 bytes (DCBlength is set here). 0 or the
    // Win32 error.
    std::uint32_t SetState(const void *dcb28);
    // GetCommState into 28 bytes.
    std::uint32_t GetState(void *dcb28);
    // SetCommTimeouts with the five members in their Win32 order; these are the
    // time-outs of every read ReadOne starts (a wait's read has none).
    std::uint32_t SetTimeouts(const std::uint32_t (&timeouts)[5]);

    // One overlapped WriteFile of `count` bytes, waited for at most `boundMs`
    // (cancelled after that). 0 when all went out, else the Win32 error
    // (WAIT_TIMEOUT when the bound ran out).
    std::uint32_t Write(const void *data, std::uint32_t count, std::uint32_t boundMs);

    // One overlapped ReadFile of one byte (or the one PrepareWait left in
    // flight), waited for at most `limitMs`; on a time-out the read is cancelled
    // (CancelIoEx) and a byte that completed the read meanwhile is still given.
    // Failed carries the Win32 error in *error.
    Read ReadOne(std::uint8_t *byte, std::uint32_t limitMs, std::uint32_t *error);

    // PurgeComm of the receive side.
    void PurgeInput();

    // ClearCommError: 0 while the device is there, else the Win32 error (a removed
    // USB adapter answers ERROR_BAD_COMMAND or ERROR_ACCESS_DENIED).
    std::uint32_t CheckDevice();

    // Readies a wait for input: the handle of a manual-reset event that is set
    // when a byte is there to read or the line failed or went away. It is an
    // overlapped read of one byte without time-outs, left in flight for the
    // next ReadOne to take: WaitCommEvent would be the textbook way, but Wine
    // aborts it at once on a pseudo-terminal, and a read signals a removed
    // device as well. Null when closed.
    void *PrepareWait();

  private:
    bool startRead(unsigned long *done, unsigned long *error);
    struct State;
    State *s_;
};

// Whether a Win32 error from a read, a write or ClearCommError means that the
// device went away (a removed adapter, a closed far end) rather than a passing
// failure.
bool IsGoneError(std::uint32_t error);

} // namespace win
