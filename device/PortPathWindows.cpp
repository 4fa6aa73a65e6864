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

std::string shownPortName(const std::string& path)
{
    const std::string prefix = "\\\\.\\";
    const std::string rest = path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
    return rest.empty() || rest.find_first_of("\\/") != std::string::npos ? path : rest;
}

} // namespace vyrn::device::serial
