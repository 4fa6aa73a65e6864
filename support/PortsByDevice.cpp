// SPDX-License-Identifier: Apache-2.0
// One module per device, on any platform: what identifyPort says decides.
#include "support/PortIdentity.h"

#include <map>
#include <set>

namespace vyrn::support {

PortsByDevice onePortPerDevice(const std::vector<std::string>& ports)
{
    PortsByDevice result;
    std::map<PortIdentity, std::string> devices;
    std::set<std::string> names;
    for (const std::string& port : ports) {
        if (!names.insert(port).second)
            continue; // the same name twice is no second module, and not worth a word
        const std::optional<PortIdentity> id = identifyPort(port);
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

} // namespace vyrn::support
