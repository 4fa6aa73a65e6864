// SPDX-License-Identifier: Apache-2.0
// The restart a version-4 module takes (RESTART): the bridge's button presses it.
#pragma once

#include "device/RadarDevice.h"

#include <string>

namespace vyrn::bridge {

// Asks the module to restart; false with `why` set when it was not sent or not taken.
bool restartModule(RadarDeviceHandle handle, std::string* why);

} // namespace vyrn::bridge
