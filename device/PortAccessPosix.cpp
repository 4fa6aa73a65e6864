// SPDX-License-Identifier: Apache-2.0
#include "device/PortAccess.h"

#include <grp.h>
#include <sys/stat.h>
#include <vector>

namespace vyrn::device::serial {

// Finds the group of a device with stat() and words advice from it. permissionAdvice() asks
// owningGroup() first: an empty answer leads to the administrator, a group to joinGroupCommand().
std::string owningGroup(const std::string& path)
{
    struct stat st
    {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    // Joining a group that may neither read nor write the device would not help.
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    // Holds the strings of the group entry; the return below copies the name out before the buffer
    // goes.
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    // An unlisted group gives 0 with `found` null, so both that and a failed lookup end at the
    // number.
    if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(st.st_gid);
}

std::string joinGroupCommand(const std::string& group)
{
    return "sudo usermod -aG " + group + " \"$USER\"";
}

std::string permissionAdvice(const std::string& path)
{
    const std::string group = owningGroup(path);
    if (group.empty())
        return "no permission to open " + path + ": only root may open it; ask the administrator for access";
    return "no permission to open " + path + ": it belongs to the group '" + group + "'; add the user to it ("
           + joinGroupCommand(group) + ") and log in again";
}

} // namespace vyrn::device::serial
