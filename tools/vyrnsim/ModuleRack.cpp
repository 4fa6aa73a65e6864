// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnsim/ModuleRack.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vyrn::sim {

using SteadyClock = std::chrono::steady_clock;

// Each module gets its own copy of the options, so raising the serial number never touches the
// caller's. With a serial number of 100 and a count of 3 the modules carry 100, 101 and 102;
// options without a serial number stay without one.
ModuleRack::ModuleRack(int count, const SimulatorOptions& options)
{
    for (int i = 0; i < count; ++i) {
        SimulatorOptions own = options;
        if (own.identity.serialNumber)
            *own.identity.serialNumber += static_cast<std::uint32_t>(i);
        m_modules.push_back(std::make_unique<ModuleSimulator>(std::move(own)));
    }
}

ModuleRack::~ModuleRack()
{
    stop();
}

// Opens every terminal before the one thread is made. On failure the modules opened so far stay
// open until stop() or the destructor closes them.
bool ModuleRack::start(std::string* error)
{
    for (auto& module : m_modules)
        if (!module->open(error))
            return false;
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        *error = std::string("cannot make an event descriptor: ") + std::strerror(errno);
        return false;
    }
    // Set before the thread runs: vanish() and powerCycle() look at this flag to choose between
    // acting themselves and handing the work to the serving thread.
    for (auto& module : m_modules)
        module->m_served = true;
    m_thread = std::thread([this] { serve(); });
    return true;
}

// The thread is joined before any terminal is closed, since it uses the same descriptors without a
// lock. A second call finds no thread and a descriptor of -1, so nothing is closed twice.
void ModuleRack::stop()
{
    if (m_thread.joinable()) {
        m_stopRequested = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    for (auto& module : m_modules)
        module->stop();
    if (m_wake >= 0)
        ::close(m_wake);
    m_wake = -1;
}

// One thread for every module: when many lines are busy, one wake-up serves all that are ready.
// The terminals are watched with epoll: a poll(2) of every terminal at each wake-up cost the
// rack more than serving the ones that were ready.
void ModuleRack::serve()
{
    // Timer slack belongs to the calling thread, so it has to be set from inside the thread.
    prctl(PR_SET_TIMERSLACK, 1UL);
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0 || !serveWithEpoll(epoll))
        serveWithPoll(); // a kernel before 5.11 has no epoll_pwait2, whose timeout pacing needs
    if (epoll >= 0)
        ::close(epoll);
}

bool ModuleRack::serveWithEpoll(int epoll)
{
    // An event's data: 0 the rack's wake-up, else 1 + 2 * module + (0 its wake-up, 1 its terminal).
    const auto add = [epoll](int fd, std::uint32_t events, std::uint64_t data) {
        epoll_event e{};
        e.events = events;
        e.data.u64 = data;
        return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &e) == 0;
    };
    if (!add(m_wake, EPOLLIN, 0))
        return false;
    for (std::size_t i = 0; i < m_modules.size(); ++i)
        if (!add(m_modules[i]->m_wake, EPOLLIN, 1 + 2 * i))
            return false;
    struct Watched
    {
        int fd = -1;
        std::uint32_t events = 0;
    };
    std::vector<Watched> terminals(m_modules.size());
    // Module i owns entries 2i (its wake-up) and 2i + 1 (its terminal), the pair that
    // prepareWait() fills and serveReady() reads.
    std::vector<pollfd> fds(2 * m_modules.size());
    std::vector<epoll_event> ready(1 + 2 * m_modules.size());
    std::vector<std::size_t> woken;
    for (;;) {
        std::optional<SteadyClock::time_point> wakeAt;
        for (std::size_t i = 0; i < m_modules.size(); ++i) {
            pollfd* module = &fds[2 * i];
            // Runs for every module on each turn, woken or not: this is where due bytes are sent
            // and frames measured, so a plain timeout needs no further handling.
            m_modules[i]->prepareWait(module, &wakeAt);
            const int fd = module[1].fd;
            const std::uint32_t events = fd < 0 ? 0 : (module[1].events & POLLOUT) ? EPOLLIN | EPOLLOUT
                                                                                   : EPOLLIN;
            // What epoll was last told, so that a system call is spent only when the descriptor or
            // the wanted events change. Room to write is watched only while a module is blocked;
            // otherwise an idle terminal would wake the thread without pause.
            Watched& watched = terminals[i];
            // A closed terminal left the set as it was closed; its number is not used again.
            if (fd >= 0 && fd == watched.fd && events != watched.events) {
                epoll_event e{};
                e.events = events;
                e.data.u64 = 2 + 2 * i;
                epoll_ctl(epoll, EPOLL_CTL_MOD, fd, &e);
            } else if (fd >= 0 && fd != watched.fd) {
                add(fd, events, 2 + 2 * i);
            }
            watched = {fd, events};
        }
        timespec timeout{};
        const int n = epoll_pwait2(epoll, ready.data(), static_cast<int>(ready.size()),
                                   ModuleSimulator::pollTimeout(wakeAt, &timeout), nullptr);
        // Nothing has been read from a terminal at this point, so the poll loop can take over from
        // the modules' present state.
        if (n < 0 && errno == ENOSYS)
            return false;
        if (n < 0 && errno != EINTR)
            return true;
        woken.clear();
        for (int k = 0; k < n; ++k) {
            const std::uint64_t data = ready[static_cast<std::size_t>(k)].data.u64;
            if (data == 0) {
                if (m_stopRequested)
                    return true;
                continue;
            }
            // For example, data 6 gives module (6 - 1) / 2 = 2 and remainder 1, which is fds[5],
            // the terminal of module 2.
            const std::size_t module = (data - 1) / 2;
            pollfd& fd = fds[2 * module + (data - 1) % 2];
            // epoll's event bits are poll's.
            fd.revents = static_cast<short>(ready[static_cast<std::size_t>(k)].events);
            woken.push_back(module);
        }
        // Events are gathered first, so a module with both descriptors ready is served once with
        // both results; it stands in the list twice, and the cleared revents make the second pass
        // skip it.
        for (const std::size_t module : woken) {
            if (fds[2 * module].revents == 0 && fds[2 * module + 1].revents == 0)
                continue; // served already: both its descriptors were ready
            m_modules[module]->serveReady(&fds[2 * module]);
            fds[2 * module].revents = fds[2 * module + 1].revents = 0;
        }
    }
}

void ModuleRack::serveWithPoll()
{
    std::vector<pollfd> fds(1 + 2 * m_modules.size());
    for (;;) {
        // Entry 0 is the rack's own, so module i sits at 1 + 2i and 2 + 2i. Every entry is
        // refilled with revents 0 on each turn, so an interrupted ppoll leaves no old result to
        // act on.
        fds[0] = {m_wake, POLLIN, 0};
        std::optional<SteadyClock::time_point> wakeAt;
        for (std::size_t i = 0; i < m_modules.size(); ++i)
            m_modules[i]->prepareWait(&fds[1 + 2 * i], &wakeAt);
        timespec timeout{};
        const int n = ppoll(fds.data(), fds.size(), ModuleSimulator::pollTimeout(wakeAt, &timeout), nullptr);
        if (n < 0 && errno != EINTR)
            return;
        if ((fds[0].revents & POLLIN) && m_stopRequested)
            return;
        for (std::size_t i = 0; i < m_modules.size(); ++i)
            m_modules[i]->serveReady(&fds[1 + 2 * i]);
    }
}

} // namespace vyrn::sim
