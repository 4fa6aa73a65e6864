// SPDX-License-Identifier: Apache-2.0
#include "operations/PortSource.h"

#include "device/SerialPort.h"
#include "support/System.h"

#include <algorithm>
#include <sys/stat.h>

namespace vyrn::ops {

std::string portPath(const std::string& name)
{
    return vyrn::device::serial::portPathForName(name);
}

std::vector<std::string> PortRound::names() const
{
    std::vector<std::string> list;
    list.reserve(ports.size());
    for (const FoundPort& port : ports)
        list.push_back(port.name);
    return list;
}

void PortSource::setSystemPorts(NameList lister)
{
    m_system = std::move(lister);
}

void PortSource::setGivenPorts(NameList names)
{
    m_given = std::move(names);
}

void PortSource::setFolder(std::filesystem::path folder)
{
    m_folder = std::move(folder);
}

void PortSource::addRoundHook(RoundHook hook)
{
    // Hooks run in the order they were added. The list has no lock, so adding one during a round
    // would race with the loop in gather.
    m_hooks.push_back(std::move(hook));
}

namespace {

// The error_code overload turns a folder that cannot be opened into an empty range instead of an
// exception. Directory order is unspecified, so sorting keeps the list stable between rounds.
std::vector<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::vector<std::string> entries;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        entries.push_back(support::pathText(entry.path()));
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

// Merges the sources and drops duplicates by opened path, not by name: given "ttyUSB0" and
// "/dev/ttyUSB0", only the first is kept, under the name it was given. The order of the three
// loops therefore decides whose spelling and absent flag survive.
std::vector<FoundPort> PortSource::compose(const std::vector<std::string>& system) const
{
    const std::vector<std::string> given = m_given ? m_given() : std::vector<std::string>{};
    const std::vector<std::string> folder = m_folder.empty() ? std::vector<std::string>{} : entriesOf(m_folder);

    std::vector<FoundPort> ports;
    std::vector<std::string> paths;
    const auto add = [&](const std::string& name, bool absent) {
        std::string path = portPath(name);
        if (std::find(paths.begin(), paths.end(), path) != paths.end())
            return;
        paths.push_back(std::move(path));
        ports.push_back({name, absent});
    };
    for (const std::string& name : given) {
        const std::string path = portPath(name);
        const bool listed = std::any_of(system.begin(), system.end(),
                                        [&](const std::string& s) { return portPath(s) == path; });
        struct stat st
        {};
        // The file system is asked only when the system's list lacks the path, so a listed port
        // counts as present even if stat would fail.
        add(name, !listed && ::stat(path.c_str(), &st) != 0);
    }
    for (const std::string& name : folder)
        add(name, false);
    for (const std::string& name : system)
        add(name, false);
    return ports;
}

std::vector<FoundPort> PortSource::knownPorts() const
{
    // With an empty system list, stat alone decides whether a given name is absent.
    return compose({});
}

PortRound PortSource::gather()
{
    return gather(m_system ? m_system() : std::vector<std::string>{});
}

PortRound PortSource::gather(const std::vector<std::string>& system)
{
    PortRound round;
    round.ports = compose(system);
    // Incremented before use, so the first round is 1. Hooks then run before gather returns, and a
    // slow one delays the caller.
    round.number = ++m_rounds;
    for (const RoundHook& hook : m_hooks)
        hook(round);
    return round;
}

} // namespace vyrn::ops
