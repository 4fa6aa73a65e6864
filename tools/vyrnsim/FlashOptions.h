// SPDX-License-Identifier: Apache-2.0
// vyrnsim's options of the flash and the firmware update: the flash file, the trusted keys,
// the power cuts, and every figure of the flash.
#pragma once

#include "tools/vyrnsim/ModuleSimulator.h"

#include <string>

namespace vyrn::sim {

extern const char kFlashUsage[];

enum class OptionParse {
    NotMine,
    Taken,
    Bad
};

// Reads argv[*i] (and its value, moving *i past it) when it is one of these options.
OptionParse parseFlashOption(int argc, char** argv, int* i, SimulatorOptions& options, std::string* error);

} // namespace vyrn::sim
