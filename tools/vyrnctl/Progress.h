// SPDX-License-Identifier: Apache-2.0
// The modules in progress, redrawn in place on standard error when it is a terminal; with
// no terminal nothing is drawn and result lines are printed as they are.
#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace vyrn::ctl {

class ProgressDisplay
{
public:
    // `bar`: one bar for many modules instead of a line for each.
    ProgressDisplay(bool bar, int modules);
    ProgressDisplay(bool bar, int modules, bool enabled);
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    // A module's step; safe from any thread.
    void step(const std::string& port, int done, int total);
    // Prints `line` to `out` above the display, and takes `port` out of it.
    void finished(const std::string& port, std::FILE* out, const std::string& line);
    // A port that turned out to hold no module.
    void dropped(const std::string& port);
    // Prints `line` to `out` above the display.
    void print(std::FILE* out, const std::string& line);

private:
    void clear();
    void draw();

    const bool m_enabled;
    const bool m_bar;
    int m_modules;
    int m_finished = 0;
    int m_drawnLines = 0;
    std::map<std::string, std::pair<int, int>> m_active;
    std::chrono::steady_clock::time_point m_lastDraw{};
    std::mutex m_mutex;
};

} // namespace vyrn::ctl
