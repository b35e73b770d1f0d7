/*
 * Carries a DCB over to an open serial descriptor: the current attributes are read, mapped and
 * written back, then custom rate, modem lines and latency follow, and only the attributes and the
 * rate decide the result.
 */
#include "platform/PortLine.h"

#include "platform/CustomRate.h"
#include "platform/TermiosMap.h"

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace
{

// USB adapters otherwise hold each reply back for up to 16 ms.
void requestLowLatency(int fd)
{
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return;
    if (serial.flags & ASYNC_LOW_LATENCY)
        return;
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
}

void setModemLine(int fd, int line, bool on)
{
    // Changes just the bit passed in, so setting DTR leaves RTS as it was.
    ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

} // namespace

bool ApplyDcbToPort(int fd, const DCB &dcb)
{
    termios current{};
    if (tcgetattr(fd, &current) != 0)
        return false;
    const LineSettings settings = MapDcbToTermios(dcb, current);
    bool ok = tcsetattr(fd, TCSANOW, &settings.tio) == 0;
    // Comes after tcsetattr, whose own speed would otherwise replace the custom rate.
    if (ok && settings.customRate != 0)
        ok = SetCustomRate(fd, settings.customRate) == 0;
    setModemLine(fd, TIOCM_DTR, settings.dtrOn);
    setModemLine(fd, TIOCM_RTS, settings.rtsOn);
    requestLowLatency(fd);
    return ok;
}

void DiscardPortInput(int fd)
{
    tcflush(fd, TCIFLUSH);
}
