// SPDX-License-Identifier: Apache-2.0
// The computer's serial ports, named as the system names them (ttyUSB0, ttyACM0, ...).
#pragma once

#include "support/Containers.h"

#include <string>
#include <vector>

// Appends one wchar_t* per serial port (allocated with new[]) to `list`; returns the
// number of ports. FreeSerialPortNameA frees them and empties the list.
int EnumSerialPortNameW(CPtrListCtrl& list);
void FreeSerialPortNameA(CPtrListCtrl& list);

// The system's list itself, asked now (SystemPortListPosix.cpp, SystemPortListWindows.cpp).
std::vector<std::wstring> ListSystemPorts();

namespace vyrn::support {

// The same list as UTF-8 names, for the port source: the one conversion of the wide names.
std::vector<std::string> systemPortNames();

} // namespace vyrn::support
