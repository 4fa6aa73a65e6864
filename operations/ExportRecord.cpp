// SPDX-License-Identifier: Apache-2.0
#include "operations/ExportRecord.h"

#include "config/ExportSettings.h"

namespace vyrn::ops {

using config::ComputeDeviceSettings;
using config::ConfigAsApplied;
using config::ExportSettingsTo;
using config::RadarConfig;
using support::FileStatus;

// ConfigAsApplied has to come first: ComputeDeviceSettings then derives the exported values from
// the adjusted record, not from the entries as given.
bool ExportRecord(const RadarConfig& record, const std::filesystem::path& path, FileStatus* status)
{
    return ExportSettingsTo(ComputeDeviceSettings(ConfigAsApplied(record)), path, status);
}

} // namespace vyrn::ops
