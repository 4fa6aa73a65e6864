// SPDX-License-Identifier: Apache-2.0
// vyrnctl's exit statuses (operations/ModuleStatus.h) and how it says a failure.
#pragma once

#include "operations/ModuleStatus.h"

#include <string>
#include <vector>

namespace vyrn::ctl {

// Says `message` on standard error as vyrnctl's and gives `code` back to return.
int fail(int code, const std::string& message);

// The status of several modules: 0 when every one succeeded, else the most severe of
// theirs. A module that may hold wrong values or not detect outranks one that was never
// written: 8, 14, 7, 10, 1, 6, 5, 4, 3, then anything else.
int mostSevere(const std::vector<int>& statuses);

} // namespace vyrn::ctl
