#include "operations/Station.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace {

// Ports and the serial number of the module configured there (none before version 2).
using Configured = std::map<std::string, std::optional<std::uint32_t>>;

// Asks every port at once whether the module configured there still answers. Another
// module with a serial number of its own is not the one configured, however quickly it
// took its place.
Configured stillThere(const Configured& configured, std::int32_t baud)
{
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> list(configured.begin(), configured.end());
    std::vector<char> same(list.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < list.size(); ++i)
        threads.emplace_back([&, i] {
            ModuleSaid said;
            const auto& [port, serial] = list[i];
            same[i] = ModuleAnswers(port, baud, nullptr, &said)
                      && (!serial || !said.serialNumber || *serial == *said.serialNumber);
        });
    for (std::thread& t : threads)
        t.join();
    Configured kept;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (same[i])
            kept.insert(list[i]);
    return kept;
}

void sleepUnlessStopped(const StationHooks& hooks, std::chrono::milliseconds round)
{
    constexpr std::chrono::milliseconds kSlice{50};
    for (auto left = round; left.count() > 0 && !hooks.stopRequested(); left -= kSlice)
        std::this_thread::sleep_for(std::min(left, kSlice));
}

} // namespace

void RunStation(const LineJob& job, const StationHooks& hooks, std::chrono::milliseconds round)
{
    Configured done;                             // configured, and the module is still there
    std::map<std::string, std::string> problems; // the cause last reported for a port
    while (!hooks.stopRequested()) {
        const std::vector<std::string> listed = hooks.ports();
        const std::set<std::string> present(listed.begin(), listed.end());

        Configured kept;
        for (const auto& entry : done)
            if (present.count(entry.first))
                kept.insert(entry);
        done = stillThere(kept, job.baud);

        std::vector<std::string> waiting;
        for (const std::string& port : present)
            if (!done.count(port))
                waiting.push_back(port);
        ConfigureModules(waiting, job, [&](const ModuleResult& result) {
            if (result.outcome != ModuleOutcome::NotOpened) {
                problems.erase(result.port);
                done[result.port] = result.identity.serialNumber;
                hooks.configured(result);
                return;
            }
            if (MeansNoModule(result.error)) {
                problems.erase(result.port);
                return;
            }
            std::string& last = problems[result.port];
            if (last != result.error.message && hooks.portProblem)
                hooks.portProblem(result.port, result.error);
            last = result.error.message;
        }, hooks.progress);
        for (auto it = problems.begin(); it != problems.end();)
            it = present.count(it->first) ? std::next(it) : problems.erase(it);

        sleepUnlessStopped(hooks, round);
    }
}
