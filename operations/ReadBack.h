// SPDX-License-Identifier: Apache-2.0
// Reading the module's values back: the whole set, or each write of an apply to compare.
#pragma once

#include "config/RadarConfig.h"
#include "device/RadarDevice.h"
#include "operations/ApplyConfiguration.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vyrn::ops {

struct ReadBackResult
{
    bool ok = false;
    config::DeviceSettings values;   // what the module holds
    RadarDeviceError error;  // why it failed, when it did
};

// Reads every value of the table's apply rows inside one command mode (two GET_PARAMS on a
// module that takes batches) (the module reports
// nothing meanwhile); a module that does not confirm leaving it fails the read (error
// ConfigModeNotLeft).
ReadBackResult ReadModuleValues(RadarDeviceHandle handle);

enum class VerifyOutcome { Matched, Differs, Failed };

struct VerifyResult
{
    VerifyOutcome outcome = VerifyOutcome::Failed;
    std::optional<ParameterWrite> stoppedAt;  // the write that differs or could not be read;
                                              // none when leaving command mode failed
    std::uint32_t readBack = 0;               // what the module holds for it, when it differs
    RadarDeviceError error;                   // why reading failed
};

// Sees each write as it is confirmed.
using VerifyObserver = std::function<void(const ParameterWrite& write)>;

// Reads back every write of an apply inside one command mode, stopping at the first that
// differs or cannot be read. A module that does not confirm leaving the command mode
// fails it (Failed, error ConfigModeNotLeft).
// On a module that takes batches the reads are GET_PARAMS of up to 15 values.
VerifyResult VerifyWrites(RadarDeviceHandle handle, const std::vector<ParameterWrite>& writes,
                          const VerifyObserver& observer = {});

struct ApplyVerifyResult
{
    ApplyResult apply;
    std::optional<VerifyResult> verify;  // none when the writes failed before it
};

// Writes `settings` and reads them back. On a module that takes batches it is one command
// mode (ENTER, two SET_PARAMS, two GET_PARAMS, EXIT), and a read-back that differs or fails
// discards the writes: the module keeps its configuration from before (apply failure
// NothingChanged). Elsewhere it is WriteModuleValues, then VerifyWrites when that succeeded.
ApplyVerifyResult WriteAndVerifyModuleValues(const config::DeviceSettings& settings, RadarDeviceHandle handle,
                                             const ApplyObserver& applyObserver = {},
                                             const VerifyObserver& verifyObserver = {});

} // namespace vyrn::ops
