// The computer's serial ports, named as the system names them (ttyUSB0, ttyACM0, ...).
#pragma once

#include "support/KeltoCommon.h"

// Appends one wchar_t* per serial port (allocated with new[]) to `list`; returns the
// number of ports. FreeSerialPortNameA frees them and empties the list.
int EnumSerialPortNameW(CPtrListCtrl& list);
void FreeSerialPortNameA(CPtrListCtrl& list);
