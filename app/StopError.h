// SPDX-License-Identifier: Apache-2.0
// An error that stops the window program, said where its user looks: standard error (and
// so the log) always, and on Windows, where a window program has no console, a message box.
// StopErrorPosix.cpp and StopErrorWindows.cpp.
#pragma once

#include <string>

namespace vyrn::app {

void sayStopError(const std::string& text);
// The box alone (nothing outside Windows).
void showStopBox(const std::string& text);

// Qt's messages go to standard error on every platform (Qt itself writes a window
// program's to the debugger on Windows), and a fatal one is a stop error; so is an
// exception nothing caught.
void catchStopErrors();

} // namespace vyrn::app
