// SPDX-License-Identifier: Apache-2.0
#include "operations/ExportRecord.h"

#include "config/ExportSettings.h"

bool ExportRecord(const RadarConfig& record, const std::filesystem::path& path, FileStatus* status)
{
    return ExportSettingsTo(ComputeDeviceSettings(ConfigAsApplied(record)), path, status);
}
