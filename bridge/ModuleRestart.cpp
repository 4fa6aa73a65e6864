// SPDX-License-Identifier: Apache-2.0
#include "bridge/ModuleRestart.h"

namespace vyrn::bridge {

// The device library has no call for RESTART yet; this is where it goes once it does.
bool restartModule(RadarDeviceHandle, std::string* why)
{
    *why = "this build cannot send a restart to the module yet";
    return false;
}

} // namespace vyrn::bridge
