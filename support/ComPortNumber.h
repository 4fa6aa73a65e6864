// SPDX-License-Identifier: Apache-2.0
// Windows names its serial ports COM1, COM2, ...; the number is what tells them apart.
#pragma once

#include <string>

namespace vyrn::support {

// The n of "COMn", "comn" or "\\.\COMn" (1 to 255); 0 for any other name.
int PortNumberFromName(const std::string& name);

} // namespace vyrn::support
