// Many modules at once: the lines are independent, so 32 modules should take about as long
// as one. Reports time(n) / time(1) as `vs_one`, and the CPU time per module of the tool
// and of the simulator.
#include "operations/LineApply.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kLineSpeed = 256000;

// One vyrnsim process serving `count` modules, each on its own terminal and thread; stopped
// with the object. One process rather than one each: real modules cost the host nothing, and
// switching between 32 processes would weigh on the tool the benchmark measures.
class Simulators
{
public:
    explicit Simulators(int count)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string modules = std::to_string(count);
        std::string speed = std::to_string(kLineSpeed);
        char modulesOption[] = "--modules";
        char paceOption[] = "--pace";
        char* argv[] = {const_cast<char*>(VYRNSIM_PATH), modulesOption, modules.data(),
                        paceOption, speed.data(), nullptr};
        const bool spawned = posix_spawn(&m_pid, VYRNSIM_PATH, &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string path;
        char c = 0;
        while (spawned && static_cast<int>(m_ports.size()) < count && read(out[0], &c, 1) == 1) {
            if (c != '\n') {
                path += c;
                continue;
            }
            m_ports.push_back(path);
            path.clear();
        }
        close(out[0]);
        if (!spawned)
            m_pid = -1;
    }
    ~Simulators()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    const std::vector<std::string>& ports() const { return m_ports; }
    // CPU seconds the simulator has used so far, from /proc.
    double cpuSeconds() const
    {
        std::FILE* f = std::fopen(("/proc/" + std::to_string(m_pid) + "/stat").c_str(), "r");
        if (!f)
            return 0;
        char text[1024] = {};
        const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        // utime and stime are fields 14 and 15; the command name before them may hold spaces.
        const char* p = std::strrchr(text, ')');
        unsigned long utime = 0, stime = 0;
        if (n == 0 || !p
            || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                           &stime) != 2)
            return 0;
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t m_pid = -1;
    std::vector<std::string> m_ports;
};

double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double g_secondsForOne = 0;

void BM_ApplyVerifyModules(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Simulators simulators(count);
    if (static_cast<int>(simulators.ports().size()) != count) {
        state.SkipWithError("cannot start the simulators");
        return;
    }
    LineJob job;
    job.settings = ComputeDeviceSettings(RadarConfig{});
    job.baud = kLineSpeed;
    job.verify = true;

    double wall = 0, cpu = 0;
    const double simulatorCpuBegin = simulators.cpuSeconds();
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = processCpuSeconds();
        for (const ModuleResult& r : ConfigureModules(simulators.ports(), job))
            if (r.outcome != ModuleOutcome::Succeeded)
                state.SkipWithError(("a module failed: " + r.error.message).c_str());
        cpu += processCpuSeconds() - cpuBegin;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    const double perRun = wall / iterations;
    if (count == 1)
        g_secondsForOne = perRun;
    state.counters["run_ms"] = perRun * 1e3;
    state.counters["cpu_ms_per_module"] = cpu / iterations / count * 1e3;
    state.counters["sim_cpu_ms_per_module"] =
        (simulators.cpuSeconds() - simulatorCpuBegin) / iterations / count * 1e3;
    if (g_secondsForOne > 0)
        state.counters["vs_one"] = perRun / g_secondsForOne;
}

} // namespace

// In this order, so the runs for 8 and 32 can be set against the one for 1.
BENCHMARK(BM_ApplyVerifyModules)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
