// SPDX-License-Identifier: Apache-2.0
// vyrnctl report's figures as JSON, as lines and as a page with charts.
#pragma once

#include "operations/PlantDatabase.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vyrn::ctl {

// The groups, each with its first-pass yield, and the failure codes of all of them.
// `modules`: the serial numbers of all the groups, each once.
nlohmann::ordered_json reportJson(const std::vector<ops::ReportGroup>& groups, std::int64_t modules,
                                  const ops::ReportFilter& filter);
// One line per group, for a terminal.
std::string reportText(const nlohmann::ordered_json& report);
// A page that holds everything it shows, the charting library too.
std::string reportPage(const nlohmann::ordered_json& report);

} // namespace vyrn::ctl
