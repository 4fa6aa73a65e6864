// SPDX-License-Identifier: Apache-2.0
// Serial port names on Windows: COMn, opened as \\.\COMn (which COM10 and above need).
#include "device/SerialPort.h"

namespace vyrn::device::serial {

std::string portPathForNumber(int n)
{
    return n < 1 ? std::string() : "\\\\.\\COM" + std::to_string(n);
}

std::string portPathForName(const std::string& name)
{
    return !name.empty() && name.find_first_of("\\/") == std::string::npos ? "\\\\.\\" + name : name;
}

} // namespace vyrn::device::serial
