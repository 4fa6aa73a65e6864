// SPDX-License-Identifier: Apache-2.0
#include "bridge/ServiceNotify.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace vyrn::bridge {

// Reports the service's state to systemd; the 0 passed first keeps the notification environment
// variables, so later calls still work.
void notifyReady()
{
    sd_notify(0, "READY=1");
}

void notifyStatus(const std::string& status)
{
    sd_notify(0, ("STATUS=" + status).c_str());
}

void notifyAlive()
{
    sd_notify(0, "WATCHDOG=1");
}

void notifyStopping()
{
    sd_notify(0, "STOPPING=1");
}

std::chrono::microseconds watchdogInterval()
{
    std::uint64_t usec = 0;
    // Zero means that no watchdog is expected, a negative result an error; both count as not
    // watched.
    if (sd_watchdog_enabled(0, &usec) <= 0)
        return std::chrono::microseconds(0);
    return std::chrono::microseconds(usec);
}

} // namespace vyrn::bridge
