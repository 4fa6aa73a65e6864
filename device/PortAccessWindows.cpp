// SPDX-License-Identifier: Apache-2.0
// Windows has no device groups: a refused port is one the user's rights do not reach.
#include "device/PortAccess.h"

namespace vyrn::device::serial {

std::string owningGroup(const std::string&)
{
    return {};
}

std::string joinGroupCommand(const std::string&)
{
    return {};
}

std::string permissionAdvice(const std::string& path)
{
    return "no permission to open " + path + ": ask the administrator for access";
}

} // namespace vyrn::device::serial
