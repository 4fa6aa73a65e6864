// SPDX-License-Identifier: Apache-2.0
#include "operations/ModuleConnection.h"

#include <utility>

namespace vyrn::ops {

using device::protocol::kOpenAttempts;
using device::protocol::kOpenTimeoutMs;

namespace {

// The module speaks 8N1 without flow control only.
constexpr std::int32_t kNoParity = 0;
constexpr std::int32_t kNoFlowControl = 0;

} // namespace

// unique_ptr calls this only for a handle that is not null, so a connection that was moved from
// destroys nothing.
void ModuleConnection::Destroy::operator()(RadarDeviceHandle handle) const
{
    Kelto_Interface_RadarDevice_Serial_Destroy(handle);
}

ModuleConnection::ModuleConnection() : m_handle(Kelto_Interface_RadarDevice_Serial_Create()) {}

// The one moved from is left closed, without a handle, and says so.
ModuleConnection::ModuleConnection(ModuleConnection&& other) noexcept
    : m_handle(std::move(other.m_handle)), m_identity(std::exchange(other.m_identity, std::nullopt))
{
}

ModuleConnection& ModuleConnection::operator=(ModuleConnection&& other) noexcept
{
    // Assigning the unique_ptr destroys the handle held until now.
    m_handle = std::move(other.m_handle);
    // Moving an optional leaves the source holding a value, so exchange is used to empty it;
    // otherwise the other connection would still name a module.
    m_identity = std::exchange(other.m_identity, std::nullopt);
    return *this;
}

bool ModuleConnection::open(const std::string& port, std::int32_t speed)
{
    // Forgotten before the attempt, so a failed open cannot leave the identity of the module from
    // before. openNumber() does the same.
    m_identity.reset();
    return took(Kelto_Interface_RadarDevice_Serial_OpenByPortName(handle(), port.c_str(), speed, kOpenAttempts,
                                                                  kNoParity, kNoFlowControl, kOpenTimeoutMs));
}

bool ModuleConnection::openNumber(std::int32_t portNumber, std::int32_t speed)
{
    m_identity.reset();
    return took(Kelto_Interface_RadarDevice_Serial_OpenByPortNum(handle(), portNumber, speed, kOpenAttempts,
                                                                 kNoParity, kNoFlowControl, kOpenTimeoutMs));
}

// Shared end of both ways to open. An open port counts as success even when GetIdentity gives
// nothing; identity() is then empty, so callers must not take it for granted after a successful
// open.
bool ModuleConnection::took(std::int32_t opened)
{
    if (!opened)
        return false;
    RadarModuleIdentity said;
    if (Kelto_Interface_RadarDevice_GetIdentity(handle(), &said))
        m_identity = said;
    return true;
}

void ModuleConnection::close()
{
    // Only the port is closed; the handle stays, so the same object can open again and handle()
    // remains valid.
    m_identity.reset();
    Kelto_Interface_RadarDevice_Serial_Close(handle());
}

bool ModuleConnection::isConnected() const
{
    return Kelto_Interface_RadarDevice_IsConnected(handle()) != 0;
}

RadarDeviceError ModuleConnection::error() const
{
    return Kelto_Interface_RadarDevice_GetLastError(handle());
}

std::int32_t ModuleConnection::retries() const
{
    return Kelto_Interface_RadarDevice_GetRetryCount(handle());
}

void ModuleConnection::setTrace(RadarTraceCallback trace)
{
    Kelto_Interface_RadarDevice_SetTraceCallback(handle(), std::move(trace));
}

} // namespace vyrn::ops
