// SPDX-License-Identifier: Apache-2.0
// What a service manager hears from the bridge: ready, alive, what it is doing, stopping.
// ServiceNotifyPosix.cpp tells systemd (sd_notify); ServiceNotifyWindows.cpp tells nobody.
#pragma once

#include <chrono>
#include <string>

namespace vyrn::bridge {

void notifyReady();
void notifyStatus(const std::string& status);
void notifyAlive();
void notifyStopping();
// How often the manager wants to hear notifyAlive; zero when it does not watch.
std::chrono::microseconds watchdogInterval();

} // namespace vyrn::bridge
