// SPDX-License-Identifier: Apache-2.0
#include "operations/LineApply.h"

#include "operations/ModuleConnection.h"
#include "operations/ModuleLine.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace vyrn::ops {

namespace {

// A thread per port, on a small stack: a port's work needs little, and starting 128 threads
// with the default 8 MiB stacks (each mapped, and unmapped with a TLB flush on every core)
// holds back the last ports by milliseconds. Small stacks also stay in the C library's cache
// of stacks for the next run.
class PortThreads
{
public:
    PortThreads() = default;
    PortThreads(const PortThreads&) = delete;
    PortThreads& operator=(const PortThreads&) = delete;
    // Joining here means no thread outlives this object, even when an exception leaves the scope
    // early.
    ~PortThreads() { joinAll(); }

    void start(std::function<void()> work)
    {
        auto owned = std::make_unique<std::function<void()>>(std::move(work));
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, kStackBytes);
        pthread_t thread{};
        const bool started = pthread_create(&thread, &attributes, &PortThreads::run, owned.get()) == 0;
        pthread_attr_destroy(&attributes);
        if (!started) {
            (*owned)(); // no thread to be had: served in turn rather than not at all
            return;
        }
        static_cast<void>(owned.release()); // the thread owns it now
        m_threads.push_back(thread);
    }
    void joinAll()
    {
        for (pthread_t thread : m_threads)
            pthread_join(thread, nullptr);
        m_threads.clear();
    }

private:
    static constexpr std::size_t kStackBytes = 256 * 1024;
    static void* run(void* work)
    {
        // Takes over the pointer released by start(), so the work and its captures are freed when
        // the thread ends.
        const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
        (*owned)();
        return nullptr;
    }
    std::vector<pthread_t> m_threads;
};

ModuleOutcome outcomeOf(const ApplyOutcome& apply)
{
    switch (apply.stop) {
    case ApplyStop::None: return apply.succeeded() ? ModuleOutcome::Succeeded : ModuleOutcome::WriteFailed;
    case ApplyStop::ReadBackDiffers: return ModuleOutcome::VerifyDiffers;
    case ApplyStop::ReadBackFailed: return ModuleOutcome::VerifyFailed;
    case ApplyStop::WriteFailed:
    case ApplyStop::StagingFailed:
    case ApplyStop::LeavingFailed: break;
    }
    return ModuleOutcome::WriteFailed;
}

} // namespace

ModuleResult configureModule(const std::string& port, const LineJob& job, const ModuleProgress& progress)
{
    const auto begin = std::chrono::steady_clock::now();
    ModuleResult result;
    result.port = port;
    const int planned = static_cast<int>(planParameterWrites(job.settings).size());
    int total = job.verify ? 2 * planned : planned;
    int done = 0;
    const auto step = [&] {
        if (progress)
            progress(port, ++done, total);
    };

    ModuleConnection connection;
    if (!openAtSpeed(connection, port, job.baud)) {
        result.outcome = ModuleOutcome::NotOpened;
        result.error = connection.error();
    } else {
        // A module that checks the configuration itself is not read back.
        if (Kelto_Interface_RadarDevice_Commits(connection.handle()))
            total = planned;
        if (progress)
            progress(port, 0, total);
        result.identity = connection.identity();
        const auto written = [&](const ParameterWrite& w, bool accepted) {
            result.writes.push_back({w, accepted});
            step();
        };
        result.apply = applyAndVerify(job.settings, connection.handle(), ApplyChecks{job.verify, job.stop}, written,
                                      [&](const ParameterWrite&) { step(); });
        result.outcome = outcomeOf(result.apply);
        result.error = result.apply.error;
    }
    result.retries = connection.retries();
    result.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)
                            .count();
    return result;
}

std::vector<ModuleResult> configureModules(const std::vector<std::string>& ports, const LineJob& job,
                                           const ModuleFinished& finished, const ModuleProgress& progress)
{
    std::vector<ModuleResult> results(ports.size());
    std::mutex reporting; // one finished call at a time, so their lines never mix
    const auto serve = [&](std::size_t i) {
        results[i] = configureModule(ports[i], job, progress);
        if (finished) {
            const std::lock_guard<std::mutex> lock(reporting);
            finished(results[i]);
        }
    };
    PortThreads threads;
    for (std::size_t i = 1; i < ports.size(); ++i)
        threads.start([&serve, i] { serve(i); });
    // The first port is served here: one thread fewer to start and to wait for.
    if (!ports.empty())
        serve(0);
    threads.joinAll();
    return results;
}

bool moduleAnswers(const std::string& port, std::int32_t baud, RadarDeviceError* error, RadarModuleIdentity* said)
{
    ModuleConnection connection;
    const bool answered = openAtSpeed(connection, port, baud);
    if (!answered && error)
        *error = connection.error();
    if (answered && said)
        *said = connection.identity().value_or(RadarModuleIdentity{});
    return answered;
}

bool meansNoModule(const RadarDeviceError& error)
{
    switch (error.code) {
    case RadarDeviceErrorCode::NoAnswer:
    case RadarDeviceErrorCode::NoSuchDevice:
    case RadarDeviceErrorCode::DeviceGone:
        return true;
    default:
        return false;
    }
}

} // namespace vyrn::ops
