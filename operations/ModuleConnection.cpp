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

void ModuleConnection::Destroy::operator()(RadarDeviceHandle handle) const
{
    Kelto_Interface_RadarDevice_Serial_Destroy(handle);
}

ModuleConnection::ModuleConnection() : m_handle(Kelto_Interface_RadarDevice_Serial_Create()) {}

// The one moved from is left closed, without a handle, and says so.
ModuleConnection::ModuleConnection(ModuleConnection&& other) noexcept
    : m_handle(std::move(other.m_handle)), m_identity(std::exchange(other.m_identity, std::nullopt)),
      m_trace(std::move(other.m_trace)), m_frameLog(std::move(other.m_frameLog))
{
}

ModuleConnection& ModuleConnection::operator=(ModuleConnection&& other) noexcept
{
    // The handle goes first: this destroys the one held before while the log its trace callback
    // points to is still alive. Were m_frameLog replaced earlier, a frame traced during the
    // closing would go to a freed log.
    m_handle = std::move(other.m_handle);
    m_identity = std::exchange(other.m_identity, std::nullopt);
    m_trace = std::move(other.m_trace);
    m_frameLog = std::move(other.m_frameLog);
    return *this;
}

bool ModuleConnection::open(const std::string& port, std::int32_t speed)
{
    // Cleared before the attempt, so a failed open does not leave the previous module's identity
    // behind.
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

// The shared end of both opens. When the handle has no identity to give, this still returns true
// and identity() stays empty, so callers test the optional even after a successful open.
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

bool ModuleConnection::identifyAgain()
{
    RadarModuleIdentity said;
    if (!Kelto_Interface_RadarDevice_Identify(handle(), &said))
        return false;
    m_identity = said;
    return true;
}

void ModuleConnection::setTrace(RadarTraceCallback trace)
{
    m_trace = std::move(trace);
    installTrace();
}

FrameLog& ModuleConnection::keepFrameLog(std::size_t capacity)
{
    // The same capacity keeps the log with its frames: asking twice for 2000 gives the same
    // object. Asking for 500 after that starts an empty log and ends the first, so references to
    // it must not be used any more.
    if (!m_frameLog || m_frameLog->capacity() != capacity)
        m_frameLog = std::make_unique<FrameLog>(capacity);
    // After a change of capacity the installed callback still holds the old log's address, so it
    // is replaced before the handle is used again.
    installTrace();
    return *m_frameLog;
}

void ModuleConnection::installTrace()
{
    FrameLog* log = m_frameLog.get();
    if (!log) {
        Kelto_Interface_RadarDevice_SetTraceCallback(handle(), m_trace);
        return;
    }
    // Captures the log's address and a copy of the trace, not this, so the callback stays right
    // when the connection moves. A later change to m_trace takes effect only through another
    // installTrace.
    Kelto_Interface_RadarDevice_SetTraceCallback(
        handle(), [log, trace = m_trace](RadarTraceDirection direction, const std::uint8_t* bytes, std::size_t size) {
            log->add(direction, bytes, size);
            if (trace)
                trace(direction, bytes, size);
        });
}

} // namespace vyrn::ops
