// SPDX-License-Identifier: Apache-2.0
#include "bridge/ModuleRestart.h"

namespace vyrn::bridge {

// Turns the library's restart call into a bool; on failure `why` receives the device's last error
// message.
bool restartModule(RadarDeviceHandle handle, std::string* why)
{
    if (Kelto_Interface_RadarDevice_Restart(handle))
        return true;
    *why = Kelto_Interface_RadarDevice_GetLastError(handle).message;
    return false;
}

} // namespace vyrn::bridge
