// SPDX-License-Identifier: Apache-2.0
// --trace: frames on standard error, in hex with a time stamp.
#pragma once

#include "device/RadarDevice.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vyrn::ctl {

// "HH:MM:SS.uuuuuu > 5A A5 ..." ('>' sent, '<' received), without a line feed.
std::string traceLine(RadarTraceDirection direction, const std::uint8_t* bytes, std::size_t size);
// Prints each frame as a traceLine on standard error: give it to ModuleConnection::setTrace.
RadarTraceCallback traceToStandardError();

} // namespace vyrn::ctl
