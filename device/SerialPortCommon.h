// SPDX-License-Identifier: Apache-2.0
// Inside the device room only: what SerialPortPosix.cpp and SerialPortWindows.cpp share.
#pragma once

#include "device/DeviceError.h"

#include <string>

namespace vyrn::device::serial {

RadarDeviceError makeError(RadarDeviceErrorCode code, int err, std::string message);

} // namespace vyrn::device::serial
