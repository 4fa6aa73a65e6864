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
    config::DeviceSettings values; // what the module holds
    RadarDeviceError error;        // why it failed, when it did
};

// Reads every value of the table's apply rows inside one configuration mode (two GET_PARAMS on a
// module that takes batches) (the module reports
// nothing meanwhile); a module that does not confirm leaving it fails the read (error
// ConfigModeNotLeft).
ReadBackResult readModuleValues(RadarDeviceHandle handle);

enum class VerifyOutcome {
    Matched,
    Differs,
    Failed
};

// How the values were checked: read back and compared here, or by the module itself, which
// takes a staged configuration only when its CRC-32 is the one the host sent (version 4).
enum class VerifyMethod {
    ReadBack,
    ModuleCrc
};

struct VerifyResult
{
    VerifyOutcome outcome = VerifyOutcome::Failed;
    std::optional<ParameterWrite> stoppedAt; // the write that differs or could not be read;
                                             // none when leaving configuration mode failed
    std::uint32_t readBack = 0;              // what the module holds for it, when it differs
    RadarDeviceError error;                  // why reading failed
    VerifyMethod method = VerifyMethod::ReadBack;
};

// Sees each write as it is confirmed.
using VerifyObserver = std::function<void(const ParameterWrite& write)>;

// Reads back every write of an apply inside one configuration mode, stopping at the first that
// differs or cannot be read. A module that does not confirm leaving the configuration mode
// fails it (Failed, error ConfigModeNotLeft).
// On a module that takes batches the reads are GET_PARAMS of up to 15 values.
VerifyResult verifyWrites(RadarDeviceHandle handle, const std::vector<ParameterWrite>& writes,
                          const VerifyObserver& observer = {});

// The same comparison inside a configuration mode the caller holds: on a module that stages its
// writes, the staged copy before it is taken. Enters and leaves nothing.
VerifyResult verifyWritesInConfigMode(RadarDeviceHandle handle, const std::vector<ParameterWrite>& writes,
                                      const VerifyObserver& observer = {});

} // namespace vyrn::ops
