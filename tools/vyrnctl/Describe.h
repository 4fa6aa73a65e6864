// SPDX-License-Identifier: Apache-2.0
// How vyrnctl names parameter writes and module results for a person.
#pragma once

#include "operations/LineApply.h"

#include <string>

// "parameter 4 = 0x03E80002 (gate 2, threshold 1000)"
std::string describeWrite(const ParameterWrite& write);
// vyrnctl's exit status for one module's result.
int moduleStatus(const ModuleResult& result);
// What happened, in a few words: the writes, or why it failed.
std::string resultCause(const ModuleResult& result);
// "PASS /dev/ttyUSB0: 18 writes, verified (412 ms)" or "FAIL ...: cause (exit 7, 120 ms)"
std::string resultLine(const ModuleResult& result);
