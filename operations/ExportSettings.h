// SPDX-License-Identifier: Apache-2.0
// Export: the values the window would apply for a record, written to Setting.xml.
#pragma once

#include "config/RadarConfig.h"

#include <filesystem>

namespace vyrn::support {
struct FileStatus;
}

namespace vyrn::ops {

// Writes Setting.xml from `record` as held to what the window applies (configAsApplied).
bool exportSettings(const config::RadarConfig& record, const std::filesystem::path& path,
                    support::FileStatus* status = nullptr);

} // namespace vyrn::ops
