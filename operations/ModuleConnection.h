// SPDX-License-Identifier: Apache-2.0
// One module on one port: the window, vyrnctl and the line open it through this, so the
// open budget and the speed are given in one place and the handle is always released.
#pragma once

#include "device/DeviceError.h"
#include "device/Protocol.h"
#include "device/RadarDevice.h"
#include "operations/FrameLog.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vyrn::ops {

class ModuleConnection
{
public:
    // The number the window opens when no port is selected: the open fails with its cause.
    static constexpr std::int32_t kNoPortNumber = -1;

    // A closed connection; operations given its handle report NotConnected.
    ModuleConnection();
    // The port goes with the move; the one this held before is closed.
    ModuleConnection(ModuleConnection&& other) noexcept;
    ModuleConnection& operator=(ModuleConnection&& other) noexcept;
    ModuleConnection(const ModuleConnection&) = delete;
    ModuleConnection& operator=(const ModuleConnection&) = delete;
    ~ModuleConnection() = default; // the handle closes the port as it goes

    // Opens `port` ("ttyUSB0", or a path) and asks the module who it is, within the open
    // budget. False with the cause in error() when nothing answered; an open port is closed first.
    bool open(const std::string& port, std::int32_t speed = device::protocol::kDefaultSpeed);
    // The same by the n-th serial port, the way COM ports are numbered.
    bool openNumber(std::int32_t portNumber, std::int32_t speed = device::protocol::kDefaultSpeed);
    void close();

    // Asks the port without waiting: false once it reported an error (the module went away).
    bool isConnected() const;
    // Why the last call on the handle failed.
    RadarDeviceError error() const;
    // What the module said of itself when it opened; none while closed.
    const std::optional<RadarModuleIdentity>& identity() const { return m_identity; }
    // Requests sent again since the port opened.
    std::int32_t retries() const;
    // Asks the module who it is again; identity() then holds the new answer. False with the
    // cause in error() when it did not answer (identity() keeps what it said before).
    bool identifyAgain();
    // Sees every frame from now on, the open's own included when set before it.
    void setTrace(RadarTraceCallback trace);
    // From now on keeps the last `capacity` frames on the line, beside any trace, across
    // closes and opens; the log's changed hook runs on the thread that uses the handle.
    FrameLog& keepFrameLog(std::size_t capacity = FrameLog::kDefaultCapacity);
    // The log kept since keepFrameLog, or null.
    FrameLog* frameLog() const { return m_frameLog.get(); }

    // For the operations that drive the module; valid as long as this object.
    RadarDeviceHandle handle() const { return m_handle.get(); }

private:
    bool took(std::int32_t opened);
    void installTrace();

    struct Destroy
    {
        void operator()(RadarDeviceHandle handle) const;
    };
    std::unique_ptr<RadarDevice, Destroy> m_handle;
    std::optional<RadarModuleIdentity> m_identity;
    RadarTraceCallback m_trace;
    std::unique_ptr<FrameLog> m_frameLog; // its address stays when the connection moves
};

} // namespace vyrn::ops
