// SPDX-License-Identifier: Apache-2.0
#include "operations/Station.h"

#include "operations/ModuleConnection.h"
#include "operations/ModuleLine.h"
#include "operations/ReadBack.h"
#include "support/PortIdentity.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace vyrn::ops {

using support::identifyPort;
using support::PortIdentity;

namespace {

// What the threads of one station share.
class Shared
{
public:
    Shared(const LineJob& job, const StationHooks& hooks, std::chrono::milliseconds round)
        : job(job), hooks(hooks), round(round)
    {
    }
    bool stopping() const { return hooks.stopRequested && hooks.stopRequested(); }
    // One hook call at a time, whichever port it comes from.
    template <typename F>
    void report(F&& call)
    {
        const std::lock_guard<std::mutex> lock(m_reporting);
        call();
    }

    const LineJob& job;
    const StationHooks& hooks;
    const std::chrono::milliseconds round;

private:
    std::mutex m_reporting;
};

// One port's thread: configures the module that appears there and watches it until it goes.
class PortWorker
{
public:
    PortWorker(Shared& shared, std::string port, bool atStart)
        : m_shared(shared), m_port(std::move(port)), m_atStart(atStart)
    {
        m_thread = std::thread([this] {
            run();
            m_done = true;
        });
    }
    ~PortWorker()
    {
        leave();
        m_thread.join();
    }
    // The port left the list: the thread ends after what it is doing.
    void leave()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_leaving = true;
        m_wake.notify_all();
    }
    const std::string& port() const { return m_port; }
    bool done() const { return m_done; }

private:
    bool over()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_leaving || m_shared.stopping();
    }
    // Waits one round, or less when the port leaves; the stop request is asked in slices.
    void pause()
    {
        constexpr std::chrono::milliseconds kSlice{50};
        std::unique_lock<std::mutex> lock(m_mutex);
        for (auto left = m_shared.round; left.count() > 0 && !m_leaving && !m_shared.stopping(); left -= kSlice)
            m_wake.wait_for(lock, std::min(left, kSlice), [this] { return m_leaving; });
    }
    void problem(const RadarDeviceError& error)
    {
        if (m_lastProblem == error.message)
            return;
        m_lastProblem = error.message;
        if (m_shared.hooks.portProblem)
            m_shared.report([&] { m_shared.hooks.portProblem(m_port, error); });
    }

    // A module there since the station started whose last record passed with these
    // settings, and which still holds them: it was configured before a restart.
    bool stillPassed()
    {
        const StationHooks& hooks = m_shared.hooks;
        if (!m_atStart || !hooks.passedBefore || !hooks.stillPassed)
            return false;
        const auto begin = std::chrono::steady_clock::now();
        ModuleConnection connection;
        if (!openAtSpeed(connection, m_port, m_shared.job.baud))
            return false; // configure() says why
        m_atStart = false;
        ModuleResult result;
        result.port = m_port;
        result.identity = connection.identity();
        const std::optional<std::uint32_t> serial = serialNumberOf(result);
        if (!serial || !hooks.passedBefore(*serial))
            return false;
        const ReadBackResult read = readModuleValues(connection.handle());
        if (!read.ok || !(read.values == m_shared.job.settings))
            return false;
        result.outcome = ModuleOutcome::Succeeded;
        result.retries = connection.retries();
        result.durationMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
        m_lastProblem.clear();
        m_answered = true;
        m_configured = true;
        m_serial = serial;
        connection.close();
        remember();
        m_shared.report([&] { hooks.stillPassed(result); });
        return true;
    }

    void configure()
    {
        if (stillPassed())
            return;
        const ModuleResult result = configureModule(m_port, m_shared.job, m_shared.hooks.progress);
        if (result.outcome != ModuleOutcome::NotOpened) {
            m_lastProblem.clear();
            m_answered = true;
            m_configured = true;
            m_serial = serialNumberOf(result);
            remember();
            if (m_shared.hooks.configured)
                m_shared.report([&] { m_shared.hooks.configured(result); });
            return;
        }
        if (result.error.code == RadarDeviceErrorCode::NoAnswer) {
            m_lastProblem.clear();
            if (!m_answered && !m_silentReported && m_shared.hooks.silent) {
                m_silentReported = true;
                m_shared.report([&] { m_shared.hooks.silent(m_port); });
            }
            return;
        }
        if (!meansNoModule(result.error))
            problem(result.error);
    }

    // What the port led to when its module was configured, to know it again.
    void remember()
    {
        m_device = identifyPort(m_port);
        m_watch.watch(m_port);
    }

    PortCheck look()
    {
        // The device configured hung up, or the name leads to another one: whatever answers
        // now is a new module, however fast it took the old one's place.
        const std::optional<PortIdentity> now = identifyPort(m_port);
        const bool newDevice = m_watch.hungUp() || (now && m_device && *now != *m_device);
        RadarDeviceError error;
        RadarModuleIdentity said;
        if (moduleAnswers(m_port, m_shared.job.baud, &error, &said)) {
            m_lastProblem.clear();
            if (newDevice)
                return PortCheck::Another;
            // Without a serial number on both sides there is nothing to tell modules apart by.
            return m_serial && said.serialNumber && *m_serial != *said.serialNumber ? PortCheck::Another
                                                                                    : PortCheck::Same;
        }
        if (newDevice && error.code != RadarDeviceErrorCode::InUse)
            return PortCheck::Gone;
        if (error.code == RadarDeviceErrorCode::InUse)
            return PortCheck::InUse;
        if (!meansNoModule(error)) {
            problem(error); // a fault of the port itself says nothing of the module
            return PortCheck::Same;
        }
        return PortCheck::Gone;
    }

    // The device behind the name is this station's alone while it serves it.
    bool claimed()
    {
        if (m_claim || !m_shared.hooks.claim)
            return true;
        std::string message;
        m_claim = m_shared.hooks.claim(m_port, &message);
        if (!m_claim && message.empty())
            return true; // nothing there to claim yet; asked again next time
        if (!m_claim) {
            RadarDeviceError error;
            error.code = RadarDeviceErrorCode::InUse;
            error.message = message;
            problem(error);
        }
        return m_claim != nullptr;
    }

    void run()
    {
        while (!over()) {
            if (!claimed()) {
                pause();
                continue;
            }
            if (!m_configured) {
                configure();
                pause();
                continue;
            }
            const PortCheck check = look();
            if (check == PortCheck::Gone || check == PortCheck::Another) {
                m_configured = false;
                m_watch.stop();
                m_claim.reset(); // claimed again for what the name leads to now
            }
            if (m_shared.hooks.checked)
                m_shared.report([&] { m_shared.hooks.checked(m_port, check); });
            if (check != PortCheck::Another)
                pause();
        }
    }

    Shared& m_shared;
    const std::string m_port;
    bool m_atStart; // found by the station's first round, and no module answered here since
    bool m_configured = false;
    bool m_answered = false; // a module answered here since the port appeared
    bool m_silentReported = false;
    std::optional<std::uint32_t> m_serial;
    std::string m_lastProblem;
    std::shared_ptr<void> m_claim;
    std::optional<PortIdentity> m_device; // what the name led to when its module was configured
    support::PortHangUpWatch m_watch;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_leaving = false;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// The listed ports, one name per device; a device already served keeps the name it has.
std::vector<std::string> portsToServe(const std::vector<std::string>& listed,
                                      const std::map<std::string, std::unique_ptr<PortWorker>>& served)
{
    std::set<std::string> names(listed.begin(), listed.end());
    std::map<PortIdentity, std::string> byDevice;
    std::vector<std::string> keep;
    const auto claim = [&](const std::string& port) {
        const std::optional<PortIdentity> id = identifyPort(port);
        if (id && byDevice.emplace(*id, port).second)
            keep.push_back(port);
    };
    for (const auto& entry : served)
        if (names.count(entry.first))
            claim(entry.first);
    for (const std::string& port : names)
        if (!served.count(port))
            claim(port);
    return keep;
}

} // namespace

void runStation(const LineJob& job, PortSource& ports, const StationHooks& hooks, std::chrono::milliseconds round)
{
    Shared shared(job, hooks, round);
    std::map<std::string, std::unique_ptr<PortWorker>> workers;
    // Ports that left the list, until their thread ends: a module call there runs out its
    // budget without holding up the scan.
    std::vector<std::unique_ptr<PortWorker>> leaving;
    bool started = false;
    while (!shared.stopping()) {
        std::erase_if(leaving, [](const auto& worker) { return worker->done(); });
        const bool firstRound = !started;
        started = true;
        const std::vector<std::string> keep = portsToServe(ports.gather().names(), workers);
        const std::set<std::string> present(keep.begin(), keep.end());
        for (auto it = workers.begin(); it != workers.end();) {
            if (present.count(it->first)) {
                ++it;
                continue;
            }
            it->second->leave();
            leaving.push_back(std::move(it->second));
            it = workers.erase(it);
        }
        for (const std::string& port : keep) {
            const bool stillLeaving = std::any_of(leaving.begin(), leaving.end(),
                                                  [&](const auto& worker) { return worker->port() == port; });
            if (!workers.count(port) && !stillLeaving)
                workers.emplace(port, std::make_unique<PortWorker>(shared, port, firstRound));
        }
        constexpr std::chrono::milliseconds kSlice{50};
        for (auto left = round; left.count() > 0 && !shared.stopping(); left -= kSlice)
            std::this_thread::sleep_for(std::min(left, kSlice));
    }
    for (auto& entry : workers)
        entry.second->leave();
    for (auto& worker : leaving)
        worker->leave();
    workers.clear(); // each waits for its module in progress
    leaving.clear();
}

} // namespace vyrn::ops
