#pragma once
// Rates without a B constant, through termios2/BOTHER. Kept in a file of its own
// because <asm/termbits.h> clashes with glibc's <termios.h>.

// Sets input and output rate of the open terminal `fd` to `rate` bit/s, keeping
// every other attribute. 0 on success, -1 with errno set.
int SetCustomRate(int fd, unsigned rate);

// The output rate the driver holds for `fd`, or -1 with errno set.
long GetCustomRate(int fd);
