// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnsim/ModuleSimulator.h"

#include "device/Identity.h"
#include "device/Protocol.h"
#include "device/SerialSpeed.h"
#include "support/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace vyrn::sim {

using config::DeviceSettings;
using support::utcTimeText;

using namespace device::protocol;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Line noise: a lone sync byte, a sync pair with an impossible length, and a header cut
// short; none of it may be taken for a frame.
const std::vector<std::uint8_t> kNoise = {0x00, 0x5A, 0x13, 0x5A, 0xA5, 0x80, 0x07, 0x10, 0x00,
                                          0xFF, 0x7F, 0xC3, 0x5A, 0xA5, 0x80, 0x01, 0x10, 0x00};

std::vector<std::uint8_t> reportFrame()
{
    return encodeFrame(Frame{kModuleFlag, 0, CMD_REPORT, {1, 3}}); // somebody at gate 3
}

} // namespace

// The options are moved into m_options first, as it is declared ahead of the other members, which
// all read from it. With a line speed given, the speed check of heardAt() holds from the start;
// otherwise it begins when a request changes the speed.
ModuleSimulator::ModuleSimulator(SimulatorOptions options)
    : m_options(std::move(options)),
      m_model(ModuleFaults{m_options.refuseWrite, m_options.ignoreExit, m_options.misreadGate, m_options.noBatches,
                           m_options.noBatchReads},
              m_options.identity, m_options.scene),
      m_speedModelled(m_options.lineSpeed > 0),
      m_decoder(requestPayloadLimit(m_options.identity)),
      m_usb(std::chrono::milliseconds(m_options.latencyMs))
{
    if (m_options.lineSpeed > 0)
        m_model.holdLineSpeed(m_options.lineSpeed);
}

ModuleSimulator::~ModuleSimulator()
{
    stop();
}

bool ModuleSimulator::start(std::string* error)
{
    if (!open(error))
        return false;
    // Set before the thread exists, so that a vanish() or powerCycle() called from now on is
    // handed to the thread instead of being done beside it.
    m_served = true;
    m_thread = std::thread([this] { serve(); });
    return true;
}

// A failed step closes the terminal again and leaves the reason in `error`; a log already opened
// is closed by stop().
bool ModuleSimulator::open(std::string* error)
{
    termios raw{};
    cfmakeraw(&raw);
    raw.c_cflag |= CS8 | CREAD | CLOCAL;
    // A new slave echoes and turns line feeds into CR LF unless it starts raw.
    if (openpty(&m_master, &m_slave, nullptr, &raw, nullptr) != 0) {
        *error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[128];
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        *error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        closeTerminal();
        return false;
    }
    m_devicePath = name;
    // The serving thread must never block in a write: a full terminal has to give EAGAIN, which
    // flushDue() and writeFlood() take as a sign to wait for room. Close-on-exec keeps a child
    // program from holding the terminal open after closeTerminal().
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    if (!m_options.logPath.empty()) {
        m_log = std::fopen(m_options.logPath.c_str(), "a");
        if (!m_log) {
            *error = "cannot write the log " + m_options.logPath + ": " + std::strerror(errno);
            closeTerminal();
            return false;
        }
    }
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        *error = std::string("cannot make an event descriptor: ") + std::strerror(errno);
        closeTerminal();
        return false;
    }
    // closeTerminal() leaves this flag set, so opening clears it. The first frame is due one whole
    // period from now, not at once.
    m_vanished = false;
    m_nextFrame = SteadyClock::now() + std::chrono::milliseconds(m_options.frameMs);
    return true;
}

// The flag is set before the wake-up is written, because serveReady() looks at it only after
// reading that wake-up. Descriptors and log are closed after the join, when nothing else is using
// them.
void ModuleSimulator::stop()
{
    if (m_thread.joinable()) {
        m_stopRequested = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    m_served = false;
    closeTerminal();
    if (m_wake >= 0)
        ::close(m_wake);
    m_wake = -1;
    if (m_log)
        std::fclose(m_log);
    m_log = nullptr;
}

// With a serving thread, that thread does the closing, and this call waits until it is done. The
// condition is checked before waiting, so a terminal closed in the meantime, or earlier, ends the
// wait at once.
void ModuleSimulator::vanish()
{
    if (!m_served) {
        closeTerminal();
        return;
    }
    m_vanishRequested = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
    std::unique_lock lock(m_mutex);
    m_vanishedChanged.wait(lock, [this] { return m_vanished.load(); });
}

// The master of a pseudo-terminal reports the settings made on the slave, which is how the tool's
// speed is seen from here. The lock keeps the descriptor from being closed during the read.
int ModuleSimulator::lineSpeed() const
{
    std::lock_guard lock(m_mutex);
    return m_master < 0 ? -1 : device::serial::readLineSpeed(m_master);
}

// Goes straight to the terminal, past the queue, the pacing and the adapter latency. A write that
// takes only part of the bytes also returns false.
bool ModuleSimulator::sendRaw(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(m_mutex);
    return m_master >= 0 && ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void ModuleSimulator::powerCycle()
{
    if (!m_served) {
        losePower(SteadyClock::now());
        return;
    }
    std::unique_lock lock(m_mutex);
    // Read under the lock and before the request is made: read later, the count might already
    // include the requested cycle, and the wait would look for one more. If it is 2 here, the wait
    // ends once losePower() has made it 3.
    const int before = m_powerCycles;
    m_powerCycleRequested = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
    m_vanishedChanged.wait(lock, [&] { return m_powerCycles != before || m_stopRequested; });
}

// On the serving thread (or with none serving).
void ModuleSimulator::losePower(SteadyClock::time_point now)
{
    m_pending.clear();
    m_usb.clear();
    m_decoder.clear();
    // Both directions of the line are free again; otherwise the wire time of the lost bytes would
    // still delay what comes next.
    m_rxFree = m_txFree = now;
    m_nextFrame = now + std::chrono::milliseconds(m_options.frameMs);
    std::lock_guard lock(m_mutex);
    m_model.powerCycle();
    ++m_powerCycles;
    m_vanishedChanged.notify_all();
}

std::optional<DeviceSettings> ModuleSimulator::stagedValues() const
{
    std::lock_guard lock(m_mutex);
    return m_model.stagedValues();
}

// Counts requests as handle() sees them, so those left unanswered or arriving during a restart are
// included, while bytes sent at a speed the module does not hear are not. A command not seen yet
// gives 0 and adds no entry.
int ModuleSimulator::requestsReceived(std::uint16_t command) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_requests.find(command);
    return it == m_requests.end() ? 0 : it->second;
}

// handle() signals after each request, and one request may bring several writes, so the result can
// exceed `count`; after a timeout it can be lower.
std::size_t ModuleSimulator::waitForWrites(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    m_received.wait_for(lock, timeout, [&] { return m_writes.size() >= count; });
    return m_writes.size();
}

int ModuleSimulator::waitForRequests(std::uint16_t command, int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // Looks the count up itself instead of calling requestsReceived(), which would lock the mutex
    // this thread already holds.
    const auto received = [&] {
        const auto it = m_requests.find(command);
        return it == m_requests.end() ? 0 : it->second;
    };
    m_received.wait_for(lock, timeout, [&] { return received() >= count; });
    return received();
}

std::vector<WriteRecord> ModuleSimulator::writes() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

DeviceSettings ModuleSimulator::values() const
{
    std::lock_guard lock(m_mutex);
    return m_model.values();
}

bool ModuleSimulator::inConfigMode() const
{
    std::lock_guard lock(m_mutex);
    return m_model.inConfigMode();
}

int ModuleSimulator::framesReceived() const
{
    std::lock_guard lock(m_mutex);
    return m_frames;
}

std::uint64_t ModuleSimulator::framesMeasured() const
{
    std::lock_guard lock(m_mutex);
    return m_model.framesMeasured();
}

std::uint8_t ModuleSimulator::reportMode() const
{
    std::lock_guard lock(m_mutex);
    return m_model.reportMode();
}

// Takes the mutex itself, so callers must not hold it. Setting both descriptors to -1 under the
// lock means lineSpeed() and sendRaw() see either an open terminal or none, and the signal
// releases a waiting vanish().
void ModuleSimulator::closeTerminal()
{
    std::lock_guard lock(m_mutex);
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    m_vanished = true;
    m_vanishedChanged.notify_all();
}

// Without pacing every wire time is zero, so frames are due as soon as they are ready.
SteadyClock::duration ModuleSimulator::wireTime(std::size_t bytes) const
{
    if (m_options.paceBitsPerSecond <= 0)
        return SteadyClock::duration::zero();
    return std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(wireSeconds(bytes, m_options.paceBitsPerSecond)));
}

void ModuleSimulator::serve()
{
    // Pacing wakes this thread at each frame's deadline; the default 50 us slack would show.
    prctl(PR_SET_TIMERSLACK, 1UL);
    // Each turn sends what is due, sleeps until input, room to write or the next deadline, then
    // handles the input. After an interrupted wait both revents are still 0, so serveReady() does
    // nothing and the loop goes round.
    for (;;) {
        pollfd fds[2];
        std::optional<SteadyClock::time_point> wakeAt;
        prepareWait(fds, &wakeAt);
        timespec timeout{};
        const int n = ppoll(fds, 2, pollTimeout(wakeAt, &timeout), nullptr);
        if (n < 0 && errno != EINTR)
            return;
        if (!serveReady(fds))
            return;
    }
}

void ModuleSimulator::prepareWait(pollfd fds[2], std::optional<SteadyClock::time_point>* wakeAt)
{
    // Measured before sending, so that a report due now leaves in this same turn.
    if (m_options.frameMs > 0)
        measureDue(SteadyClock::now());
    const bool blocked = pushOut(SteadyClock::now());
    // A closed terminal's entry has fd -1, which poll passes over.
    fds[0] = {m_wake, POLLIN, 0};
    fds[1] = {m_master, static_cast<short>(blocked ? POLLIN | POLLOUT : POLLIN), 0};
    const auto earliest = [wakeAt](SteadyClock::time_point t) {
        *wakeAt = *wakeAt ? std::min(**wakeAt, t) : t;
    };
    // While the line is blocked, a due time already past would make the timeout zero and the loop
    // spin; POLLOUT wakes the thread instead.
    if (const auto due = nextDue(); due && !blocked)
        earliest(*due);
    if (m_options.frameMs > 0 && m_master >= 0)
        earliest(m_nextFrame);
}

bool ModuleSimulator::serveReady(const pollfd fds[2])
{
    if (fds[0].revents & POLLIN) {
        // Reading resets the event counter; left unread, it would end every later wait at once.
        // One read can stand for several requests, so each flag is checked.
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t r = ::read(m_wake, &count, sizeof count);
        if (m_stopRequested)
            return false;
        // Before a vanish, which returns: the wake-up that asked for it is read already.
        if (m_powerCycleRequested.exchange(false))
            losePower(SteadyClock::now());
        if (m_vanishRequested) {
            m_pending.clear();
            m_usb.clear();
            closeTerminal();
            return true;
        }
    }
    if (m_master >= 0 && (fds[1].revents & POLLIN))
        receive(SteadyClock::now());
    return true;
}

timespec* ModuleSimulator::pollTimeout(std::optional<SteadyClock::time_point> wakeAt, timespec* timeout)
{
    if (!wakeAt)
        return nullptr;
    const auto left = std::max(*wakeAt - SteadyClock::now(), SteadyClock::duration::zero());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    *timeout = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    return timeout;
}

// Every frame period the module measures; outside configuration mode its report goes out.
void ModuleSimulator::measureDue(SteadyClock::time_point now)
{
    // The period must be above zero or the loop below would not end; prepareWait() sees to that.
    // With a period of 300 ms, a next frame at 1000 and the time at 1650, frames are measured for
    // 1000, 1300 and 1600, and the next is due at 1900.
    const auto period = std::chrono::milliseconds(m_options.frameMs);
    while (m_master >= 0 && now >= m_nextFrame) {
        std::optional<Frame> report;
        {
            std::lock_guard lock(m_mutex);
            report = m_model.advanceFrame();
        }
        // Queued with the time the frame was due, not the present one, so late wake-ups do not
        // make the reports drift.
        if (report && heardAt(m_model.values().LINE_SPEED))
            queue(encodeFrame(*report), m_nextFrame);
        m_nextFrame += period;
        // A thread held up for long does not send a burst of stale frames afterwards.
        if (now - m_nextFrame > 10 * period)
            m_nextFrame = now + period;
    }
}

void ModuleSimulator::receive(SteadyClock::time_point now)
{
    std::uint8_t buffer[4096];
    // Read before the speed is checked: bytes left in the terminal would keep it readable and wake
    // the thread again and again.
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0)
        return;
    // At another speed than the module's its receiver sees only framing errors.
    if (!heardAt(m_model.values().LINE_SPEED))
        return;
    m_decoder.feed(buffer, static_cast<std::size_t>(n));
    while (auto frame = m_decoder.next()) {
        // Handling a frame may have closed the terminal; the requests read along with it are then
        // dropped.
        if (m_master < 0)
            return;
        // The request's last byte reaches the module one wire time after its first.
        const auto arrived = std::max(now, m_rxFree) + wireTime(kHeaderSize + frame->payload.size() + kCrcSize);
        // Requests from one read arrive in turn: at a wire time of 1 ms each, two frames read at 0
        // arrive at 1 and 2 ms.
        m_rxFree = arrived;
        handle(*frame, arrived);
    }
}

void ModuleSimulator::handle(const Frame& request, SteadyClock::time_point arrived)
{
    std::optional<Frame> answer;
    // 0 means no answer, -1 that the terminal is to vanish, and 1 or more is the answer's place in
    // the count that the fault switches refer to.
    int answerNumber = 0;
    bool restart = false;
    // The answer goes out at the speed the request came at, whatever the request changed.
    const int answerSpeed = m_model.values().LINE_SPEED;
    {
        // The lock covers the model and the records only. It must be released before
        // closeTerminal() below, which takes it again.
        std::lock_guard lock(m_mutex);
        ++m_frames;
        ++m_requests[request.command];
        if (arrived < m_silentUntil) {
            // Restarting: nothing is heard, nothing is answered.
        } else if (m_options.vanishAfterFrames >= 0 && m_frames > m_options.vanishAfterFrames)
            answerNumber = -1;
        else if (m_options.answerLimit < 0 || m_answers < m_options.answerLimit) {
            std::vector<AcceptedWrite> accepted;
            answer = m_model.answer(request, &accepted);
            for (const AcceptedWrite& write : accepted) {
                m_writes.push_back({write.id, write.value, std::chrono::system_clock::now()});
                logWrite(m_writes.back());
            }
            if (answer)
                answerNumber = ++m_answers;
            restart = m_model.takeRestart();
            if (m_model.values().LINE_SPEED != answerSpeed)
                m_speedModelled = true;
        }
    }
    // Waiters are told once the request is recorded, which may be well before its answer is sent.
    m_received.notify_all();
    if (restart) {
        // Silent from the end of the answer for the restart time, then as after power-up.
        const auto answered = arrived + std::chrono::milliseconds(m_options.answerDelayMs)
                              + wireTime(kHeaderSize + kStatusPayload + kCrcSize);
        // With a restart time of 500 ms and a frame period of 300 ms, the first frame comes 800 ms
        // after the end of the answer.
        m_silentUntil = answered + std::chrono::milliseconds(m_options.restartMs);
        m_nextFrame = m_silentUntil + std::chrono::milliseconds(m_options.frameMs);
        std::lock_guard lock(m_mutex);
        // The model alone is cycled; losePower() would also throw away bytes still queued.
        m_model.powerCycle();
    }
    if (answerNumber < 0) {
        m_pending.clear();
        m_usb.clear();
        closeTerminal();
        return;
    }
    // With a first answer of 3 and a run of 2, answers 3 and 4 are hit. A `first` of 0 switches
    // the fault off.
    const auto hit = [&](int first) {
        return first > 0 && answerNumber >= first && answerNumber < first + m_options.faultRun;
    };
    if (!answer || hit(m_options.dropAnswer) || !heardAt(answerSpeed))
        return;
    std::vector<std::uint8_t> bytes = encodeFrame(*answer);
    // Flipping all eight bits changes the byte whatever its value.
    if (hit(m_options.badCrcAnswer))
        bytes.back() ^= 0xFF;
    auto ready = arrived + std::chrono::milliseconds(m_options.answerDelayMs);
    if (request.command == CMD_SET_PARAM || request.command == CMD_SET_PARAMS) {
        ++m_setParams;
        if (m_options.slowWrite == 0 || m_options.slowWrite == m_setParams)
            ready += std::chrono::milliseconds(m_options.writeDelayMs);
    }
    if (m_options.noise) {
        Frame stale = *answer;
        // The number before the request's, wrapping from 0 to 255, so the tool has to tell this
        // answer from the real one by its sequence.
        stale.sequence = static_cast<std::uint8_t>(request.sequence - 1);
        queue(kNoise, ready);
        queue(encodeFrame(stale), ready);
        queue(reportFrame(), ready);
    }
    queue(std::move(bytes), ready);
}

// Since each start is no earlier than the end of the frame before, m_pending stays sorted by due
// time, and nextDue() and flushDue() need to look only at its front.
void ModuleSimulator::queue(std::vector<std::uint8_t> bytes, SteadyClock::time_point ready)
{
    // Bytes leave one after another: a frame is whole one wire time after the line is free.
    const auto start = std::max(ready, m_txFree);
    const auto done = start + wireTime(bytes.size());
    m_txFree = done;
    if (m_options.latencyMs > 0)
        m_usb.arrive(bytes, start + wireTime(1), done);
    else
        m_pending.push_back({done, std::move(bytes)});
}

// The terminal's speed is read afresh each time, because the tool may change it at any moment.
// Once modelled, a closed terminal is never heard.
bool ModuleSimulator::heardAt(int moduleSpeed) const
{
    return !m_speedModelled || (m_master >= 0 && device::serial::readLineSpeed(m_master) == moduleSpeed);
}

std::optional<SteadyClock::time_point> ModuleSimulator::nextDue() const
{
    if (!m_pending.empty())
        return m_pending.front().due;
    return m_usb.nextRelease();
}

// Returns true when the terminal is full. Bytes not taken stay at the front for the next turn, so
// order is kept; on an error other than EAGAIN the frame is dropped and the next one tried.
bool ModuleSimulator::flushDue(SteadyClock::time_point now)
{
    while (!m_pending.empty() && m_pending.front().due <= now && m_master >= 0) {
        auto& bytes = m_pending.front().bytes;
        const ssize_t n = ::write(m_master, bytes.data(), bytes.size());
        if (n < 0 && errno == EAGAIN)
            return true;
        if (n < 0) {
            m_pending.erase(m_pending.begin());
            continue;
        }
        bytes.erase(bytes.begin(), bytes.begin() + n);
        if (!bytes.empty())
            return true;
        m_pending.erase(m_pending.begin());
    }
    return false;
}

// Flood bytes go out in whole chunks, so that an answer is never cut into a report.
bool ModuleSimulator::writeFlood()
{
    if (m_master < 0)
        m_flood.clear();
    while (!m_flood.empty()) {
        const ssize_t n = ::write(m_master, m_flood.data(), m_flood.size());
        if (n < 0 && errno != EAGAIN)
            m_flood.clear();
        if (n <= 0)
            break;
        m_flood.erase(m_flood.begin(), m_flood.begin() + n);
    }
    return m_flood.empty();
}

// Sends what is due; true while the line is wanted for more (wait for room to write).
bool ModuleSimulator::pushOut(SteadyClock::time_point now)
{
    // The rest of a flood chunk goes before any answer, and due answers go before a new chunk is
    // built below.
    if (!writeFlood())
        return true;
    if (m_options.latencyMs > 0)
        if (auto released = m_usb.release(now); !released.empty())
            m_pending.push_back({now, std::move(released)});
    if (flushDue(now))
        return true;
    if (m_options.flood == SimulatorFlood::None || m_master < 0)
        return false;
    const std::vector<std::uint8_t> unit = m_options.flood == SimulatorFlood::Noise ? kNoise : reportFrame();
    // For noise, 64 copies of 18 bytes make a chunk of 1152 bytes.
    for (int i = 0; i < 64; ++i)
        m_flood.insert(m_flood.end(), unit.begin(), unit.end());
    writeFlood();
    // True even when the whole chunk was taken, so that the caller watches for room and comes back
    // with more.
    return true;
}

void ModuleSimulator::logWrite(const WriteRecord& record)
{
    if (!m_log)
        return;
    std::fprintf(m_log, "{\"param\": %u, \"value\": %u, \"time\": \"%s\"}\n",
                 static_cast<unsigned>(record.id), static_cast<unsigned>(record.value),
                 utcTimeText(record.time, 6).c_str());
    // Flushed line by line, so a reader of the log sees each write as soon as it is accepted.
    std::fflush(m_log);
}

} // namespace vyrn::sim
