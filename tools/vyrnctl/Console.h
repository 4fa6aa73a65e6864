// SPDX-License-Identifier: Apache-2.0
// What vyrnctl asks of the system it runs on: signals or console events, terminals, the
// command line. ConsolePosix.cpp for Linux, ConsoleWindows.cpp for Windows.
#pragma once

#include <string>
#include <vector>

namespace vyrn::ctl {

// Once at start: a reader that goes away must not end the program half-way (the lost
// output is reported at the end), and a Windows console shows UTF-8 and the progress bar.
void prepareProcess();

// The arguments in UTF-8 (Windows passes them in the ANSI code page otherwise).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Ctrl-C and termination call `handler` (with SIGINT) instead of ending the program.
void catchStopSignals(void (*handler)(int));

// Windows: `handler` is called as for Ctrl-C, latest first until one takes it (returns
// true), on Ctrl-C, Ctrl-Break and when an installer asks the program to close. No handler
// taking it ends the program as Ctrl-C does. Nothing of the kind elsewhere (signals).
void addInterruptHandler(bool (*handler)());

// The station: a file size limit fails a write instead of ending the program, and a
// hang-up calls `onHangUp` (after a log rotation). Nothing of the kind on Windows.
void catchStationSignals(void (*onHangUp)(int));

// Whether writing to `path` would go down a terminal or a serial line.
bool isTerminalFile(const std::string& path);

} // namespace vyrn::ctl
