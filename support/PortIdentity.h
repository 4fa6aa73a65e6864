// SPDX-License-Identifier: Apache-2.0
// Whether two names lead to the same port: /dev/ttyUSB0, a link to it and its
// /dev/serial/by-id name are one device, one module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::support {

struct PortIdentity
{
    // A character device is its device number; anything else its file (device, inode).
    bool isDevice = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const PortIdentity&, const PortIdentity&) = default;
    // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads a defaulted <=>
    friend auto operator<=>(const PortIdentity&, const PortIdentity&) = default;
};

// What `port` leads to after every link; nothing when it does not exist (yet). A bare
// name such as "ttyUSB0" is looked up in /dev, as the port is opened.
std::optional<PortIdentity> identifyPort(const std::string& port);

// Keeps the device a port leads to open, without a lock (others still take it), to tell
// whether that very device hung up (unplugged) since, even when another one took its name
// meanwhile. Nothing on Windows, where an open port is a port held.
class PortHangUpWatch
{
public:
    PortHangUpWatch() = default;
    ~PortHangUpWatch() { stop(); }
    PortHangUpWatch(const PortHangUpWatch&) = delete;
    PortHangUpWatch& operator=(const PortHangUpWatch&) = delete;

    // Watches what `port` leads to now; a port that cannot be opened is not watched.
    void watch(const std::string& port);
    void stop();
    // The watched device hung up; false when nothing is watched.
    bool hungUp() const;

private:
    int m_fd = -1;
};

struct PortsByDevice
{
    std::vector<std::string> ports; // the first name of each device, in the order given
    // Later names of a device already kept, each with the name it was kept under.
    std::vector<std::pair<std::string, std::string>> repeats;
};

// `ports` with each device once. A name that leads nowhere is kept as it is, once.
PortsByDevice onePortPerDevice(const std::vector<std::string>& ports);

} // namespace vyrn::support
