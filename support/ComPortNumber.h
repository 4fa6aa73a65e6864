// SPDX-License-Identifier: Apache-2.0
// Windows names its serial ports COM1, COM2, ...; the number is what tells them apart.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vyrn::support {

// The n of "COMn", "comn" or "\\.\COMn" (1 to 255); 0 for any other name.
int portNumberFromName(const std::string& name);

// What the port list shows of a port the device manager describes: its friendly name
// without the "(COM5)" it ends with, and the maker after it when the name does not say it
// ("USB Serial Port (FTDI)"). Empty when the device says nothing beyond its port name.
std::string portDescription(const std::string& portName, const std::string& friendlyName,
                            const std::string& manufacturer);

// The description of `portName` found by the last listing of the system's ports; empty for
// a port it did not describe (and for every port outside Windows).
std::string describedPort(const std::string& portName);
// The listing's part: port name to description, replacing what the last listing noted.
void noteDescribedPorts(std::map<std::string, std::string> descriptions);

#ifdef _WIN32
// The computer's COM ports ("COM3", ...), each once, in the order of their numbers. Notes
// each one's description for describedPort.
std::vector<std::string> comPortNames();
#endif
} // namespace vyrn::support
