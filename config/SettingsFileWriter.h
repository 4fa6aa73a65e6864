// SPDX-License-Identifier: Apache-2.0
// Setting.xml: the module's values written out for use outside the tool.
#pragma once

#include "config/RadarConfig.h"

#include <filesystem>
#include <string>

namespace vyrn::support {
struct FileStatus;
}

namespace vyrn::config {

// The whole file as text, byte for byte as it is written.
std::string settingsFileText(const DeviceSettings& settings);

// Writes Setting.xml to `path`, replacing it whole and never leaving a half-written file.
// False when the file could not be written (with the cause in `status` when given); a
// former file then stays as it was.
bool writeSettingsFile(const DeviceSettings& settings, const std::filesystem::path& path,
                       support::FileStatus* status = nullptr);

} // namespace vyrn::config
