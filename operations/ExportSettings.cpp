// SPDX-License-Identifier: Apache-2.0
#include "operations/ExportSettings.h"

#include "config/SettingsFileWriter.h"

namespace vyrn::ops {

using config::ComputeDeviceSettings;
using config::configAsApplied;
using config::writeSettingsFile;
using config::RadarConfig;
using support::FileStatus;

// Holds the record to its applied values first, computes the device settings from those and passes
// on the writer's result, with any status left to the writer.
bool exportSettings(const RadarConfig& record, const std::filesystem::path& path, FileStatus* status)
{
    return writeSettingsFile(ComputeDeviceSettings(configAsApplied(record)), path, status);
}

} // namespace vyrn::ops
