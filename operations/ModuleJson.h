// SPDX-License-Identifier: Apache-2.0
// A module's result as one JSON object: --json prints it, the station logs it.
#pragma once

#include "operations/LineApply.h"

#include <nlohmann/json.hpp>

#include <string>

namespace vyrn::ops {

nlohmann::ordered_json moduleJson(const ModuleResult& result);
// Compact for the result lines and the station's log; spaced ("presence": 1) for monitor,
// whose lines people read and scripts already parse.
enum class JsonSpacing {
    Compact,
    Spaced
};
// One line of text, whatever bytes the strings hold (invalid UTF-8 is replaced).
std::string jsonLine(const nlohmann::ordered_json& value, JsonSpacing spacing = JsonSpacing::Compact);

} // namespace vyrn::ops
