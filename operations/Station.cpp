#include "operations/Station.h"

#include <algorithm>
#include <map>
#include <set>
#include <thread>

namespace {

// Asks every port at once whether its module is still there.
std::set<std::string> stillAnswering(const std::set<std::string>& ports, std::int32_t baud)
{
    const std::vector<std::string> list(ports.begin(), ports.end());
    std::vector<char> answers(list.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < list.size(); ++i)
        threads.emplace_back([&, i] { answers[i] = ModuleAnswers(list[i], baud); });
    for (std::thread& t : threads)
        t.join();
    std::set<std::string> answering;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (answers[i])
            answering.insert(list[i]);
    return answering;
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
    std::set<std::string> done;                  // configured, and the module is still there
    std::map<std::string, std::string> problems; // the cause last reported for a port
    while (!hooks.stopRequested()) {
        const std::vector<std::string> listed = hooks.ports();
        const std::set<std::string> present(listed.begin(), listed.end());

        std::set<std::string> kept;
        std::set_intersection(done.begin(), done.end(), present.begin(), present.end(),
                              std::inserter(kept, kept.begin()));
        done = stillAnswering(kept, job.baud);

        std::vector<std::string> waiting;
        for (const std::string& port : present)
            if (!done.count(port))
                waiting.push_back(port);
        ConfigureModules(waiting, job, [&](const ModuleResult& result) {
            if (result.outcome != ModuleOutcome::NotOpened) {
                problems.erase(result.port);
                done.insert(result.port);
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
