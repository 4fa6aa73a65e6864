// vyrnctl's commands; each returns the process exit status.
#pragma once

#include "tools/vyrnctl/Options.h"

int runPorts();
int runApply(const Options& options);
int runRead(const Options& options);
int runExport(const Options& options);
// In MonitorCommands.cpp.
int runMonitor(const Options& options);
int runCalibrate(const Options& options);
