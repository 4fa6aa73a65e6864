// SPDX-License-Identifier: Apache-2.0
// Serial port names on Linux: devices in /dev, the n-th serial port being ttyS(n - 1).
#include "device/SerialPort.h"

namespace vyrn::device::serial {

std::string portPathForNumber(int n)
{
    return n < 1 ? std::string() : "/dev/ttyS" + std::to_string(n - 1);
}

std::string portPathForName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos ? "/dev/" + name : name;
}

std::string shownPortName(const std::string& path)
{
    return path;
}

} // namespace vyrn::device::serial
