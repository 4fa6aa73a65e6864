// SPDX-License-Identifier: Apache-2.0
// The one place the window, vyrnctl --all and the station learn which ports there are: the
// names given by hand (ExtraSerialPorts, --port), a watched folder (--ports-dir) and the
// system's port list, gathered in rounds.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vyrn::ops {

// The path a port's name is opened by, on the device library's one rule: a bare name is in
// /dev ("ttyUSB0"; on Windows COMn opens as \\.\COMn), a name with a folder in it is a path
// as it stands, so a given name and the port it opens are compared alike everywhere.
std::string portPath(const std::string& name);

struct FoundPort
{
    std::string name;    // as listed: "ttyUSB0", a hand-added path, a folder entry
    bool absent = false; // given by hand, but neither there nor listed by the system now

    friend bool operator==(const FoundPort&, const FoundPort&) = default;
};

struct PortRound
{
    std::uint64_t number = 0; // 1 for the first round
    // Given names first, then the folder's entries (sorted), then the system's; each path once.
    std::vector<FoundPort> ports;

    std::vector<std::string> names() const;
};

class PortSource
{
public:
    using NameList = std::function<std::vector<std::string>()>;
    using RoundHook = std::function<void(const PortRound&)>;

    // The system's ports; Qt lists them, so the caller that links it passes the lister.
    void setSystemPorts(NameList lister);
    // For a caller that asks the system on a thread of its own and brings the answer to
    // gather(system).
    const NameList& systemPorts() const { return m_system; }
    // Names given by hand, asked at every round: an edit shows at the next one.
    void setGivenPorts(NameList names);
    // Every entry of `folder` is a port; a missing folder has none (/dev/serial/by-id with
    // nothing plugged in).
    void setFolder(std::filesystem::path folder);
    // Called after each round with what it found, on the thread that ran it. Tests wait on
    // it rather than on the clock; set the hooks before the rounds start.
    void addRoundHook(RoundHook hook);

    // One round: asks every source now.
    PortRound gather();
    // One round with the system's list asked beforehand; the other sources are asked now.
    PortRound gather(const std::vector<std::string>& system);
    // What is known without the system's list, which can take a while: the given names
    // and the folder's entries, a given name absent when nothing is there. Not a round.
    std::vector<FoundPort> knownPorts() const;

private:
    std::vector<FoundPort> compose(const std::vector<std::string>& system) const;

    NameList m_system;
    NameList m_given;
    std::filesystem::path m_folder;
    std::vector<RoundHook> m_hooks;
    std::atomic<std::uint64_t> m_rounds{0};
};

} // namespace vyrn::ops
