// SPDX-License-Identifier: Apache-2.0
#include "app/ToolkitSettings.h"

namespace vyrn::app {

// Nothing is looked up or removed here, so both members are defaulted.
ToolkitSettingsCleanup::ToolkitSettingsCleanup() = default;

ToolkitSettingsCleanup::~ToolkitSettingsCleanup() = default;

} // namespace vyrn::app
