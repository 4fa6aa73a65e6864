// SPDX-License-Identifier: Apache-2.0
// The device library's cause of a failure, told in the interface language. The library's
// own lines stay English (vyrnctl prints them); the window words them from the code.
#pragma once

#include "device/DeviceError.h"

#include <QString>

namespace vyrn::ui {

// `port` is the path the window opened or tried to open, `speed` the speed it asked for.
QString deviceErrorText(const RadarDeviceError& error, const QString& port, int speed);

} // namespace vyrn::ui
