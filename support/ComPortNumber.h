// SPDX-License-Identifier: Apache-2.0
// Windows names its serial ports COM1, COM2, ...; the number is what tells them apart.
#pragma once

#include <string>
#include <vector>

namespace vyrn::support {

// The n of "COMn", "comn" or "\\.\COMn" (1 to 255); 0 for any other name.
int portNumberFromName(const std::string& name);

#ifdef _WIN32
// The computer's COM ports ("COM3", ...), each once, in the order of their numbers.
std::vector<std::string> comPortNames();
#endif
} // namespace vyrn::support
