// SPDX-License-Identifier: Apache-2.0
#include "support/PortIdentity.h"

#include <map>
#include <set>
#include <sys/stat.h>

// Turns a port name into a comparable identity with stat, which follows links. Any stat failure,
// not only a missing file, gives nothing.
std::optional<PortIdentity> IdentifyPort(const std::string& port)
{
    const std::string path = port.find('/') == std::string::npos ? "/dev/" + port : port;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // st_rdev is the device the node stands for, so two separate nodes of one device compare
    // equal.
    if (S_ISCHR(info.st_mode))
        return PortIdentity{true, static_cast<std::uint64_t>(info.st_rdev), 0};
    return PortIdentity{false, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

PortsByDevice OnePortPerDevice(const std::vector<std::string>& ports)
{
    PortsByDevice result;
    std::map<PortIdentity, std::string> devices;
    std::set<std::string> names;
    for (const std::string& port : ports) {
        if (!names.insert(port).second)
            continue;  // the same name twice is no second module, and not worth a word
        const std::optional<PortIdentity> id = IdentifyPort(port);
        if (id) {
            const auto [it, added] = devices.emplace(*id, port);
            if (!added) {
                result.repeats.emplace_back(port, it->second);
                continue;
            }
        }
        result.ports.push_back(port);
    }
    return result;
}
