// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnctl/Progress.h"

#include <unistd.h>

namespace vyrn::ctl {

namespace {

// Keeps a progress display on standard error below the ordinary output. Calls from several threads
// share the counts under one mutex; those that print erase the drawn lines, write their text and
// draw again. clear and draw take no lock, so their caller must hold it, and clear must precede
// draw because m_drawnLines alone tells how much to erase.
constexpr int kBarWidth = 30;
constexpr std::chrono::milliseconds kRedrawEvery{100}; // a terminal need not see every write

// Rounds down: 7 of 20 gives 210 / 20 = 10 marks and 20 dots. done must stay within 0 and total,
// or a length turns negative.
std::string bar(int done, int total)
{
    const int filled = total > 0 ? done * kBarWidth / total : 0;
    return "[" + std::string(static_cast<std::size_t>(filled), '#')
           + std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "]";
}

} // namespace

ProgressDisplay::ProgressDisplay(bool bar, int modules) : ProgressDisplay(bar, modules, isatty(STDERR_FILENO) == 1) {}

ProgressDisplay::ProgressDisplay(bool bar, int modules, bool enabled)
    : m_enabled(enabled), m_bar(bar), m_modules(modules)
{
}

ProgressDisplay::~ProgressDisplay()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    clear();
}

void ProgressDisplay::step(const std::string& port, int done, int total)
{
    if (!m_enabled)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_active[port] = {done, total};
    const auto now = std::chrono::steady_clock::now();
    // The step is already stored, so a skipped redraw loses nothing.
    if (now - m_lastDraw < kRedrawEvery)
        return;
    m_lastDraw = now;
    clear();
    draw();
}

void ProgressDisplay::finished(const std::string& port, std::FILE* out, const std::string& line)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_active.erase(port);
    ++m_finished;
    clear();
    std::fprintf(out, "%s\n", line.c_str());
    // Flushed before draw, since `out` may be buffered apart from stderr and its line could land
    // below the new display.
    std::fflush(out);
    draw();
}

// Counts as finished so the single bar can still reach its total.
void ProgressDisplay::dropped(const std::string& port)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_active.erase(port);
    ++m_finished;
}

void ProgressDisplay::print(std::FILE* out, const std::string& line)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    clear();
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
    draw();
}

void ProgressDisplay::clear()
{
    if (!m_enabled)
        return;
    // Each drawn line ended in a newline, so the cursor starts just below the display.
    for (; m_drawnLines > 0; --m_drawnLines)
        std::fputs("\033[1A\r\033[2K", stderr);
    std::fflush(stderr);
}

void ProgressDisplay::draw()
{
    if (!m_enabled || m_active.empty())
        return;
    if (m_bar) {
        std::fprintf(stderr, "%s %d of %d modules done, %zu in progress\n", bar(m_finished, m_modules).c_str(),
                     m_finished, m_modules, m_active.size());
        m_drawnLines = 1;
    } else {
        for (const auto& [port, steps] : m_active)
            std::fprintf(stderr, "%s %3d/%d %s\n", bar(steps.first, steps.second).c_str(), steps.first,
                         steps.second, port.c_str());
        m_drawnLines = static_cast<int>(m_active.size());
    }
    std::fflush(stderr);
}

} // namespace vyrn::ctl
