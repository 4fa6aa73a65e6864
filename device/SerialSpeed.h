// SPDX-License-Identifier: Apache-2.0
// Line speed of a terminal at any bit rate, 256000 included.
#pragma once

namespace vyrn::device::serial {

// Sets input and output speed to `bitsPerSecond` and reads it back. 0 when the port
// took it (within 2 %); otherwise the errno of the failing call, or EINVAL when it kept
// another speed.
int setLineSpeed(int fd, int bitsPerSecond);

// The terminal's output speed in bits per second; -1 (errno set) when it cannot be read.
// On a pseudo-terminal's master this is the speed the slave's user set.
int readLineSpeed(int fd);

} // namespace vyrn::device::serial
