// SPDX-License-Identifier: Apache-2.0
// A module's result as one JSON object: --json prints it, the station logs it.
#pragma once

#include "operations/LineApply.h"

#include <nlohmann/json.hpp>

#include <string>

nlohmann::ordered_json moduleJson(const ModuleResult& result);
// One line of text, whatever bytes the port name holds.
std::string jsonLine(const nlohmann::ordered_json& object);
