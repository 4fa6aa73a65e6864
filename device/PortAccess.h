// SPDX-License-Identifier: Apache-2.0
// Who may open a serial device, and the advice for a user who may not. vyrnctl words it
// in English through the device error; the window in the interface language.
#pragma once

#include <string>

namespace vyrn::device::serial {

// Name of the group that owns `path` when that group may read and write it; its number
// when it has no name; "" when unknown or when the group may not use it.
std::string owningGroup(const std::string& path);

// The command that adds the logged-in user to `group`; it counts from the next login.
std::string joinGroupCommand(const std::string& group);

// English advice for a user refused `path`: join the owning group, or, when no group may
// use the device (only root may open it), ask the administrator. Starts with the path.
std::string permissionAdvice(const std::string& path);

} // namespace vyrn::device::serial
