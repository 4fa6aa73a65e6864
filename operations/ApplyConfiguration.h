// SPDX-License-Identifier: Apache-2.0
// Applying a configuration to the module: the sequence the window and vyrnctl share.
#pragma once

#include "config/RadarConfig.h"
#include "device/RadarDevice.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vyrn::files {
class AppConfigDocument;
}

namespace vyrn::ops {

struct ParameterWrite
{
    std::uint16_t id = 0;
    std::uint32_t value = 0;
    bool operator==(const ParameterWrite&) const = default;
};

enum class ApplyOutcome { Succeeded, Failed, NotConnected };

struct ApplyResult
{
    ApplyOutcome outcome = ApplyOutcome::NotConnected;
    bool configSaved = false;                 // appConfig.xml was written
    std::vector<ParameterWrite> written;      // the module took these, in order
    std::optional<ParameterWrite> refused;    // the write that failed and ended the sequence;
                                              // none when every write went through but the
                                              // module did not confirm leaving command mode
                                              // (error ConfigModeNotLeft) or went away first
    RadarDeviceError error;                   // the device library's cause of that failure
};

// Sees each write as it completes; `accepted` is false for the one that ends the sequence.
using ApplyObserver = std::function<void(const ParameterWrite& write, bool accepted)>;

// The writes for `settings` in order: range index (left out when negative), delay (likewise),
// then one packed threshold per gate.
std::vector<ParameterWrite> PlanParameterWrites(const config::DeviceSettings& settings);

// Writes `settings` inside one command mode of a connected module, stopping at the first
// write the module refuses. Leaving the command mode is part of it: a module that does not
// confirm it, or is gone by then, makes it fail as well. Touches no file.
ApplyResult WriteModuleValues(const config::DeviceSettings& settings, RadarDeviceHandle handle,
                              const ApplyObserver& observer = {});

// Stores `config` in `storeIn` (appConfig.xml; configSaved tells whether it was written),
// then, when the module is connected, writes its values as WriteModuleValues does. The
// record is stored first, whether or not a module answers. Shows nothing.
ApplyResult ApplyConfiguration(const config::RadarConfig& config, files::AppConfigDocument& storeIn, RadarDeviceHandle handle,
                               const ApplyObserver& observer = {});

} // namespace vyrn::ops
