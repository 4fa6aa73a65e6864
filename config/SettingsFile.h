// SPDX-License-Identifier: Apache-2.0
// Reading Setting.xml back: the module's values a production line applies as they stand.
#pragma once

#include "config/RadarConfig.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vyrn::config {

struct SettingsReadResult
{
    std::optional<DeviceSettings> settings; // none when the file cannot be used
    std::string error;                      // one line naming the attribute at fault
};

// The values of a Setting.xml text, each one checked against what the module takes: a file
// that holds anything else gives no values at all, so nothing half-checked reaches a module.
SettingsReadResult parseSettingsText(std::string_view text);

// The same for a file; a file that cannot be read says why.
SettingsReadResult readSettingsFile(const std::filesystem::path& path);

} // namespace vyrn::config
