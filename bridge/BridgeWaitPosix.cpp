// SPDX-License-Identifier: Apache-2.0
#include "bridge/BridgeWait.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vyrn::bridge {

// Turns a wake-up from another thread into a readable descriptor, an eventfd polled in the same
// call as the ports, whose counter keeps a wake() made between two waits until the next one reads
// it.
struct BridgeWait::State
{
    int event = -1;
};

BridgeWait::BridgeWait() : m_state(std::make_unique<State>())
{
    m_state->event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

BridgeWait::~BridgeWait()
{
    if (m_state->event >= 0)
        close(m_state->event);
}

void BridgeWait::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_state->event, &one, sizeof one);
}

void BridgeWait::wait(const std::vector<RadarDeviceHandle>& handles, int timeoutMs)
{
    std::vector<pollfd> fds;
    fds.push_back({m_state->event, POLLIN, 0});
    for (RadarDeviceHandle h : handles) {
        const int fd = Kelto_Interface_RadarDevice_PollFd(h);
        if (fd >= 0)
            fds.push_back({fd, POLLIN, 0});
    }
    // Reading resets the counter to zero however many wakes piled up; left unread, it would make
    // later polls return at once.
    if (poll(fds.data(), fds.size(), timeoutMs) > 0 && (fds[0].revents & POLLIN)) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(m_state->event, &count, sizeof count);
    }
}

} // namespace vyrn::bridge
