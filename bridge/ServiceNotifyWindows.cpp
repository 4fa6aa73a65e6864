// SPDX-License-Identifier: Apache-2.0
// No service manager listens for these on Windows.
#include "bridge/ServiceNotify.h"

namespace vyrn::bridge {

void notifyReady() {}
void notifyStatus(const std::string&) {}
void notifyAlive() {}
void notifyStopping() {}

std::chrono::microseconds watchdogInterval()
{
    return std::chrono::microseconds(0);
}

} // namespace vyrn::bridge
