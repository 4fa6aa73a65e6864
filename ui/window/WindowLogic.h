// SPDX-License-Identifier: Apache-2.0
// Plain rules of the main window that need no widget.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyrn::ui {

// Ports the user adds by hand, separated by ";" or ",": paths such as pseudo-terminals
// or udev links that the system does not list. Blank entries and duplicates are dropped.
std::vector<std::string> splitExtraPorts(const char* text);

// A box's text read as a signed decimal number the way the window reads it: leading white
// space, an optional sign, the digits that follow; 0 when there are none. Saturates to 32 bits.
std::int32_t readSignedDecimal(const std::string& text);

} // namespace vyrn::ui
