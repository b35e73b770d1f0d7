/*
 * Sets and reads a terminal's rate as a plain number through the kernel's termios2 calls.
 */
#include "platform/linux/CustomRate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

int SetCustomRate(int fd, unsigned rate)
{
    struct termios2 tio2 {
    };
    if (ioctl(fd, TCGETS2, &tio2) != 0)
        return -1;
    // The input rate has its own field, IBSHIFT bits up; stale bits in either would mix with
    // BOTHER.
    tio2.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio2.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio2.c_ispeed = rate;
    tio2.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &tio2) == 0 ? 0 : -1;
}

long GetCustomRate(int fd)
{
    struct termios2 tio2 {
    };
    if (ioctl(fd, TCGETS2, &tio2) != 0)
        return -1;
    return static_cast<long>(tio2.c_ospeed);
}
