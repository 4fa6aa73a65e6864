// SPDX-License-Identifier: Apache-2.0
// Kept apart: the kernel's termios2 header clashes with the C library's <termios.h>.
#include "device/SerialSpeed.h"

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

namespace vyrn::device::serial {

int setLineSpeed(int fd, int bitsPerSecond)
{
    if (bitsPerSecond <= 0)
        return EINVAL;
    struct termios2 tio
    {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(bitsPerSecond);
    tio.c_ospeed = static_cast<speed_t>(bitsPerSecond);
    if (ioctl(fd, TCSETS2, &tio) != 0)
        return errno;
    struct termios2 back
    {};
    if (ioctl(fd, TCGETS2, &back) != 0)
        return errno;
    // A UART divides its clock and may land near the rate; 2 % still frames 8N1 bytes.
    const auto near = [bitsPerSecond](speed_t got) {
        const long diff = static_cast<long>(got) - bitsPerSecond;
        return (diff < 0 ? -diff : diff) * 50 <= bitsPerSecond;
    };
    if (!near(back.c_ospeed) || !near(back.c_ispeed))
        return EINVAL;
    return 0;
}

int readLineSpeed(int fd)
{
    struct termios2 tio
    {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return -1;
    return static_cast<int>(tio.c_ospeed);
}

} // namespace vyrn::device::serial
