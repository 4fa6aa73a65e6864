// SPDX-License-Identifier: Apache-2.0
// The bridge's figures, in one run: vyrnctl bridge and vyrnsim as programs against a real
// mosquitto broker, watched by a subscriber of our own.
//   bench_bridge matrix [COUNTS...]   the restart matrix (default 1 16 64 modules)
//   bench_bridge latency [N]          presence latency over N appearances (default 200)
//   bench_bridge messages [SECONDS]   messages in a steady occupied room (default 600)
#include "tests/bridge/MosquittoBroker.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Measures the bridge end to end: simulated modules appear as links in a ports folder, the bridge
// publishes them to a broker, and a recording subscriber judges what arrives and when. The matrix
// runs bridge and simulator as child processes, to be able to kill and restart them; latency and
// messages keep the modules in this process, where frame times and counts can be read. The parts
// of a run sit in a Setup, whose broker starts before modules and bridge. The exit status is 0
// only when the target is met.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::uint32_t kFirstSerial = 5000;
// Compared for equality in current: one configuration topic more or fewer for a module and it
// never counts as current.
constexpr std::size_t kEntities = 37; // vyrnsim's module is of version 4
// The longest a wait for a broker state lasts, so a bridge that never answers cannot hang the
// bench; far above the 2000 ms a cell may take.
constexpr auto kGiveUp = 60s;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A child process and the read end of its output pipe. pid is -1 while nothing runs, which turns
// end into a no-op; there is no destructor, so a started child is stopped only by a call of end.
struct Program
{
    pid_t pid = -1;
    int out = -1;
};

// Starts `args` with its standard output on a pipe and its standard error into `log`.
Program spawn(const std::vector<std::string>& args, const fs::path& log)
{
    int fds[2];
    Program p;
    if (pipe2(fds, O_CLOEXEC) != 0)
        return p;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output does not inherit close-on-exec, while both original pipe
    // descriptors do close in the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // Simulator and bridge share one log, so both append; otherwise each would write over the
    // other's lines.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // posix_spawn does not search PATH, so the first argument has to be the program's path.
    if (posix_spawn(&p.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end of its own, readLine would never see the end of the
    // output after the child exits.
    close(fds[1]);
    p.out = fds[0];
    return p;
}

// Reads byte by byte so that nothing past the newline is taken and the next call starts on the
// next line. Blocks until a line is there; gives an empty string when the child has closed its
// output.
std::string readLine(const Program& p)
{
    std::string line;
    char c = 0;
    while (read(p.out, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

void end(Program& p, int signal)
{
    if (p.pid <= 0)
        return;
    kill(p.pid, signal);
    int status = 0;
    // waitpid also fails when a signal interrupts it, so it is asked again until the child is
    // reaped.
    while (waitpid(p.pid, &status, 0) < 0) {}
    close(p.out);
    p.pid = -1;
}

// N simulated modules with serial numbers from kFirstSerial, linked into `ports`.
struct Rack
{
    Program program;
    std::vector<std::string> paths;

    // Starts the simulator and reads one line for each module, the path of its terminal. Each path
    // is linked under the module's serial number, so with a count of 3 the folder holds 5000, 5001
    // and 5002. An empty path means the simulator ended early, and the result is false.
    bool start(int count, const fs::path& ports, const fs::path& log, const std::vector<std::string>& scene)
    {
        std::vector<std::string> args = {VYRNSIM_PATH, "--modules", std::to_string(count), "--serial",
                                         std::to_string(kFirstSerial)};
        args.insert(args.end(), scene.begin(), scene.end());
        program = spawn(args, log);
        paths.clear();
        for (int i = 0; i < count; ++i)
            paths.push_back(readLine(program));
        for (int i = 0; i < count; ++i) {
            const fs::path link = ports / std::to_string(kFirstSerial + i);
            std::error_code ignored;
            // create_symlink throws when the name is taken, so an old link goes first; that there
            // may be none is no error.
            fs::remove(link, ignored);
            fs::create_symlink(paths[static_cast<std::size_t>(i)], link);
        }
        return std::none_of(paths.begin(), paths.end(), [](const std::string& p) { return p.empty(); });
    }
    // The simulator ends before its links go. A later start makes the same link names again,
    // pointing at the new terminals.
    void unplug(const fs::path& ports, int count)
    {
        end(program, SIGTERM);
        for (int i = 0; i < count; ++i) {
            std::error_code ignored;
            fs::remove(ports / std::to_string(kFirstSerial + i), ignored);
        }
    }
};

// The end time lies far beyond any run, so the room never empties. That is why current may demand
// ON and staleValues may count an OFF after it as wrong.
const std::vector<std::string> kOccupied = {"--target", "stand 0 100000000 1.875"};

// Every module's entities hold their current state: (with configs: every configuration),
// the values as the modules hold them, presence on, both availabilities online.
bool current(const std::map<std::string, std::string>& last, int count, bool configs)
{
    const auto is = [&](const std::string& topic, const char* payload) {
        const auto it = last.find(topic);
        return it != last.end() && it->second == payload;
    };
    if (!is("vyrn/bridge/availability", "online"))
        return false;
    // Counts topics, not messages: the map has one entry for each topic, so a configuration
    // published twice still counts once.
    std::map<std::string, std::size_t> configCount;
    if (configs)
        for (const auto& [topic, payload] : last)
            if (topic.starts_with("homeassistant/")) {
                const std::size_t at = topic.find("/vyrn_");
                // Takes the serial number between "/vyrn_", which is 6 characters long, and the
                // next slash. In homeassistant/sensor/vyrn_5003/x/config the match is at 20 and
                // the slash at 30, so 30 - 20 - 6 = 4 characters from 26 give "5003".
                if (at != std::string::npos)
                    ++configCount[topic.substr(at + 6, topic.find('/', at + 6) - at - 6)];
            }
    for (int i = 0; i < count; ++i) {
        const std::string s = std::to_string(kFirstSerial + static_cast<std::uint32_t>(i));
        const std::string t = "vyrn/" + s + "/";
        // Payloads are compared as text, so a change in how the bridge formats numbers (2.250 for
        // 2.25) would fail here. The distance only has to be there; its value is not checked.
        if (!is(t + "availability", "online") || !is(t + "occupancy", "ON") || !is(t + "range", "2.25")
            || !is(t + "absence_delay", "5.1") || !is(t + "threshold_15", "290") || !last.contains(t + "distance"))
            return false;
        if (configs && configCount[s] != kEntities)
            return false;
    }
    return true;
}

// States about a module published while it was unavailable, or presence off in the
// occupied room once it was on: values that do not hold.
int staleValues(const std::vector<ReceivedMessage>& messages)
{
    // Both maps are filled in the order of arrival, so the messages must be passed in that order.
    // A module whose availability has not been seen yet counts nothing as published while
    // unavailable.
    std::map<std::string, bool> available;
    std::map<std::string, bool> wasOn;
    int stale = 0;
    for (const ReceivedMessage& m : messages) {
        if (!m.topic.starts_with("vyrn/") || m.topic.starts_with("vyrn/bridge/"))
            continue;
        // For vyrn/5000/occupancy the slash after the module is at 9, which gives the 4 characters
        // "5000"; the entity then starts at 6 + 4 = 10.
        const std::string module = m.topic.substr(5, m.topic.find('/', 5) - 5);
        const std::string entity = m.topic.substr(6 + module.size());
        if (entity == "availability") {
            available[module] = m.payload == "online";
            continue;
        }
        if (entity == "occupancy") {
            if (m.payload == "OFF" && wasOn[module])
                ++stale;
            // Once on, it stays on for the rest of the list, so each later OFF counts, not only
            // the first.
            wasOn[module] = wasOn[module] || m.payload == "ON";
        }
        if (available.contains(module) && !available[module] && entity != "occupancy")
            ++stale;
    }
    return stale;
}

// One run's folder, processes and broker. The watcher is not part of it, because the matrix
// replaces its client at each broker restart.
struct Setup
{
    fs::path folder;
    fs::path ports;
    fs::path log;
    MosquittoBroker broker;
    Rack rack;
    Program bridge;
    int count;

    Setup(const fs::path& f, int n) : folder(f), ports(f / "ports"), log(f / "log"), broker(f), count(n)
    {
        // Makes the run's folder as well when it is not there, as after the remove_all in latency
        // and messages.
        fs::create_directories(ports);
    }
    void startBridge(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {VYRNCTL_PATH, "bridge", "--mqtt", broker.url(), "--ports-dir", ports.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        bridge = spawn(args, log);
    }
};

// The time is counted from a moment the caller chose, usually before the event it sets off. It is
// filled in on a timeout too, so that the cell can print how long was waited.
bool waitCurrent(RecordingClient& w, int count, bool configs, double* ms, Clock::time_point since)
{
    const bool ok = w.waitForLatest([&](const auto& last) { return current(last, count, configs); }, kGiveUp);
    *ms = msSince(since);
    return ok;
}

int matrix(const std::vector<int>& counts)
{
    const char* names[] = {"birth", "broker restart", "both", "bridge killed", "unplugged", "power cycle"};
    std::printf("%-16s", "modules");
    for (const char* n : names)
        std::printf("  %16s", n);
    std::printf("\n");
    int failures = 0;
    for (int count : counts) {
        // The process id and the count keep runs apart; what an earlier process with the same id
        // left behind is removed next.
        const fs::path folder = fs::temp_directory_path() / ("vyrn-bench-bridge-" + std::to_string(getpid()) + "-" + std::to_string(count));
        fs::remove_all(folder);
        fs::create_directories(folder);
        Setup s(folder, count);
        std::string error;
        if (!s.broker.start(&error) || !s.rack.start(count, s.ports, s.log, kOccupied)) {
            std::fprintf(stderr, "bench_bridge: %s\n", error.c_str());
            return 1;
        }
        auto watcher = std::make_unique<RecordingClient>();
        watcher->connect(s.broker.port());
        // The watcher is connected before the bridge starts, so it sees the bridge's first
        // messages live.
        s.startBridge();
        double ms = 0;
        // Bringing everything up is a precondition, not a cell: its time is overwritten by the
        // first measurement.
        if (!waitCurrent(*watcher, count, true, &ms, Clock::now())) {
            std::fprintf(stderr, "bench_bridge: %d modules never became current\n", count);
            end(s.bridge, SIGTERM);
            s.rack.unplug(s.ports, count);
            return 1;
        }
        std::printf("%-16d", count);
        std::fflush(stdout);
        const auto cell = [&](bool ok, double t, int stale) {
            char text[40];
            std::snprintf(text, sizeof text, "%s%.0f ms%s", ok ? "" : ">", t, stale ? " STALE" : "");
            std::printf("  %16s", text);
            std::fflush(stdout);
            // Adds one at most for a cell, whatever went wrong in it: a timeout, a stale value, or
            // a time such as 2100 ms.
            failures += !ok || stale || t > 2000;
            if (!ok)
                std::system(("tail -5 " + s.log.string() + " >&2").c_str());
        };
        // The controller's birth.
        watcher->clear();
        auto t0 = Clock::now();
        watcher->publish("homeassistant/status", "online");
        bool ok = waitCurrent(*watcher, count, true, &ms, t0);
        cell(ok, ms, staleValues(watcher->messages()));
        // The broker restarts empty; then the same with the controller's birth at once.
        for (bool birth : {false, true}) {
            // A new client starts with no record, so nothing received from the old broker can pass
            // for the state after the restart.
            watcher.reset();
            s.broker.stop();
            s.broker.start(&error);
            // The clock starts when the new broker has been started, so its own stop and start are
            // not charged to the bridge.
            t0 = Clock::now();
            watcher = std::make_unique<RecordingClient>();
            watcher->connect(s.broker.port());
            if (birth)
                watcher->publish("homeassistant/status", "online");
            ok = waitCurrent(*watcher, count, true, &ms, t0);
            cell(ok, ms, staleValues(watcher->messages()));
        }
        // The bridge killed and started again.
        end(s.bridge, SIGKILL);
        // A killed bridge can publish nothing itself, so this offline has to come from the broker
        // as its MQTT will. Without the wait, the old online state could end the measurement
        // before the new bridge had done anything.
        watcher->waitForLatest([](const auto& last) {
            const auto it = last.find("vyrn/bridge/availability");
            return it != last.end() && it->second == "offline";
        },
                               kGiveUp);
        watcher->clear();
        t0 = Clock::now();
        s.startBridge();
        ok = waitCurrent(*watcher, count, true, &ms, t0);
        cell(ok, ms, staleValues(watcher->messages()));
        // Every module unplugged, and plugged back in (new terminals, the same serial numbers).
        s.rack.unplug(s.ports, count);
        // Each module must be seen offline first: the values recorded before the unplugging would
        // otherwise satisfy current at once.
        watcher->waitForLatest([&](const auto& last) {
            for (int i = 0; i < count; ++i) {
                const auto it = last.find("vyrn/" + std::to_string(kFirstSerial + i) + "/availability");
                if (it == last.end() || it->second != "offline")
                    return false;
            }
            return true;
        },
                               kGiveUp);
        // The record is kept here and only its length noted, so that the stale check looks at what
        // came after this point. With 120 messages so far it starts at index 120.
        const auto before = watcher->messages().size();
        t0 = Clock::now();
        s.rack.start(count, s.ports, s.log, kOccupied);
        // Configurations are not asked for: bridge and broker ran on, and only the modules' states
        // have to return.
        ok = waitCurrent(*watcher, count, false, &ms, t0);
        auto seen = watcher->messages();
        cell(ok, ms, staleValues({seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end()}));
        // Every module's power cut and back.
        const auto cut = watcher->messages().size();
        // Taken before the signal, so the 50 ms pause below is part of the printed time.
        t0 = Clock::now();
        kill(s.rack.program.pid, SIGUSR1);
        std::this_thread::sleep_for(50ms); // the signal is taken
        ok = waitCurrent(*watcher, count, false, &ms, t0);
        seen = watcher->messages();
        cell(ok, ms, staleValues({seen.begin() + static_cast<std::ptrdiff_t>(cut), seen.end()}));
        std::printf("\n");
        end(s.bridge, SIGTERM);
        s.rack.unplug(s.ports, count);
        watcher.reset();
        s.broker.stop();
        fs::remove_all(folder);
    }
    std::printf("target: every cell at most 2000 ms, none stale; %s\n", failures ? "MISSED" : "met");
    return failures ? 1 : 0;
}

// In-process modules, so that the bench knows when each frame went out: frame k of a
// module is sent (k + 1) frame periods after its start.
struct TimedModule
{
    std::unique_ptr<vyrn::sim::ModuleSimulator> simulator;
    Clock::time_point started;
};

std::vector<TimedModule> timedModules(int count, const fs::path& ports, const vyrn::sim::Scene& scene)
{
    std::vector<TimedModule> modules;
    for (int i = 0; i < count; ++i) {
        vyrn::sim::SimulatorOptions options;
        options.identity.serialNumber = kFirstSerial + static_cast<std::uint32_t>(i);
        options.scene = scene;
        TimedModule m{std::make_unique<vyrn::sim::ModuleSimulator>(options), Clock::now()};
        std::string error;
        // Taken again right before the start, since frame times are reckoned from it; the time
        // spent building the simulator would otherwise be added to every latency.
        m.started = Clock::now();
        if (!m.simulator->start(&error)) {
            std::fprintf(stderr, "bench_bridge: %s\n", error.c_str());
            std::exit(1);
        }
        fs::create_symlink(m.simulator->devicePath(), ports / std::to_string(*options.identity.serialNumber));
        modules.push_back(std::move(m));
    }
    return modules;
}

// Waits until the latest availability of every module is online; false when that takes longer than
// kGiveUp.
bool allOnline(RecordingClient& watcher, int count)
{
    return watcher.waitForLatest([&](const auto& last) {
        for (int i = 0; i < count; ++i) {
            const auto it = last.find("vyrn/" + std::to_string(kFirstSerial + i) + "/availability");
            if (it == last.end() || it->second != "online")
                return false;
        }
        return true;
    },
                                 kGiveUp);
}

// Sorts its own copy and takes the value at index p times the size, at most the last. For 200
// values and 0.99 that is index 198, the second largest. The list must not be empty, as size - 1
// would wrap around.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// A person steps in every 2.4 s (8 frames), in the frame 0.9 s into each round, and out
// again 0.6 s later; with the absence delay at 0 the module reports absence at once.
int latency(int appearances)
{
    constexpr int kModules = 10;
    constexpr int kRoundFrames = 8;
    constexpr int kAppearFrame = 3;
    constexpr auto kFrame = 300ms;
    const fs::path folder = fs::temp_directory_path() / ("vyrn-bench-latency-" + std::to_string(getpid()));
    fs::remove_all(folder);
    Setup s(folder, kModules);
    std::string error;
    if (!s.broker.start(&error)) {
        std::fprintf(stderr, "bench_bridge: %s\n", error.c_str());
        return 1;
    }
    vyrn::sim::Scene scene;
    scene.loopSeconds = kRoundFrames * 0.3;
    // Both times lie midway between frames: frames 3 and 4, at 0.9 s and 1.2 s, see the person,
    // frames 2 and 5 do not. Rounding can therefore not move the appearance to another frame,
    // which kAppearFrame relies on.
    scene.targets.push_back({vyrn::sim::TargetKind::Stand, 0.75, 1.35, 1.875, 1.875});
    RecordingClient watcher;
    watcher.connect(s.broker.port());
    std::vector<TimedModule> modules = timedModules(kModules, s.ports, scene);
    s.startBridge();
    if (!allOnline(watcher, kModules))
        return 1;
    for (int i = 0; i < kModules; ++i)
        watcher.publish("vyrn/" + std::to_string(kFirstSerial + i) + "/absence_delay/set", "0");
    watcher.waitForLatest([&](const auto& last) {
        for (int i = 0; i < kModules; ++i) {
            const auto it = last.find("vyrn/" + std::to_string(kFirstSerial + i) + "/absence_delay");
            if (it == last.end() || it->second != "0.0")
                return false;
        }
        return true;
    },
                          kGiveUp);
    // Three rounds, 7.2 s, are let pass; appearances before that are left out below.
    const Clock::time_point measuring = Clock::now() + 3 * kRoundFrames * kFrame; // past the apply
    // Rounded up, as every module gives one appearance a round: 200 need 20 rounds, 205 need 21.
    const int rounds = (appearances + kModules - 1) / kModules;
    // One round more than needed, because measuring may begin in the middle of a module's round.
    std::this_thread::sleep_until(measuring + (rounds + 1) * kRoundFrames * kFrame);
    std::vector<double> latencies;
    for (const ReceivedMessage& m : watcher.messages()) {
        if (m.at < measuring || !m.topic.ends_with("/occupancy") || m.payload != "ON")
            continue;
        // stoi stops at the slash: "5003/occupancy" gives 5003, which is module 3.
        const int i = std::stoi(m.topic.substr(5)) - static_cast<int>(kFirstSerial);
        const Clock::time_point start = modules[static_cast<std::size_t>(i)].started;
        // The round's appearance frame sent last before the message came.
        const auto sinceStart = m.at - start;
        // The last frame sent before the message. At 6.35 s after the start, 21 whole periods have
        // passed, so it is frame 20.
        const long long frame = sinceStart / kFrame - 1;
        // Steps back to the latest frame that is 3 modulo 8. For frame 20 the remainder of 17 is
        // 1, so the appearance was frame 19, sent at 6.0 s, and the latency is 350 ms. Adding the
        // round before the second modulo keeps the remainder from being negative in the first
        // frames.
        long long appear = frame - ((frame - kAppearFrame) % kRoundFrames + kRoundFrames) % kRoundFrames;
        const Clock::time_point sent = start + (appear + 1) * kFrame;
        latencies.push_back(std::chrono::duration<double, std::milli>(m.at - sent).count());
        if (static_cast<int>(latencies.size()) == appearances)
            break;
    }
    end(s.bridge, SIGTERM);
    for (TimedModule& m : modules)
        m.simulator->stop();
    s.broker.stop();
    fs::remove_all(folder);
    if (latencies.empty())
        return 1;
    const double p99 = percentile(latencies, 0.99);
    std::printf("presence latency over %zu appearances (%d modules): p50 %.1f ms, p99 %.1f ms, max %.1f ms; "
                "target p99 <= 350 ms: %s\n",
                latencies.size(), kModules, percentile(latencies, 0.5), p99,
                *std::max_element(latencies.begin(), latencies.end()), p99 <= 350 ? "met" : "MISSED");
    return p99 <= 350 ? 0 : 1;
}

// Somebody stands still in the room: what the bridge sends against a bridge that would
// publish each report's two fields (presence, nearest gate) in every frame.
int messages(int seconds)
{
    constexpr int kModules = 4;
    const fs::path folder = fs::temp_directory_path() / ("vyrn-bench-messages-" + std::to_string(getpid()));
    fs::remove_all(folder);
    Setup s(folder, kModules);
    std::string error;
    if (!s.broker.start(&error)) {
        std::fprintf(stderr, "bench_bridge: %s\n", error.c_str());
        return 1;
    }
    vyrn::sim::Scene scene;
    scene.targets.push_back({vyrn::sim::TargetKind::Stand, 0, 1e9, 1.875, 1.875});
    RecordingClient watcher;
    // Subscribes to the states alone, so that configurations under homeassistant/ do not enter the
    // count.
    watcher.connect(s.broker.port(), "vyrn/#");
    std::vector<TimedModule> modules = timedModules(kModules, s.ports, scene);
    s.startBridge();
    if (!allOnline(watcher, kModules))
        return 1;
    std::this_thread::sleep_for(2s); // the first reports settle
    std::vector<std::uint64_t> framesBefore;
    for (const TimedModule& m : modules)
        framesBefore.push_back(m.simulator->framesMeasured());
    // Marks where the steady part begins: the messages of starting up come before this index and
    // are not counted.
    const std::size_t before = watcher.messages().size();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const std::vector<ReceivedMessage> seen = watcher.messages();
    std::uint64_t frames = 0;
    for (std::size_t i = 0; i < modules.size(); ++i)
        frames += modules[i].simulator->framesMeasured() - framesBefore[i];
    std::map<std::string, int> byTopic;
    // Groups by the last part of the topic, so the same entity of all four modules makes one
    // figure: vyrn/5000/distance and vyrn/5001/distance both count as distance.
    for (std::size_t i = before; i < seen.size(); ++i)
        ++byTopic[seen[i].topic.substr(seen[i].topic.rfind('/') + 1)];
    const std::size_t sent = seen.size() - before;
    // Two messages a frame. At 300 ms a frame, 600 s give 2000 frames a module and 8000 for four,
    // so 16000 messages, and the target of 1 % allows 160.
    const double naive = 2.0 * static_cast<double>(frames);
    const double share = 100.0 * static_cast<double>(sent) / naive;
    std::printf("steady occupied room, %d s, %d modules, %llu frames: %zu messages against %.0f (%.2f %%)", seconds,
                kModules, static_cast<unsigned long long>(frames), sent, naive, share);
    for (const auto& [entity, n] : byTopic)
        std::printf(" %s %d", entity.c_str(), n);
    std::printf("; target <= 1 %%: %s\n", share <= 1.0 ? "met" : "MISSED");
    end(s.bridge, SIGTERM);
    for (TimedModule& m : modules)
        m.simulator->stop();
    s.broker.stop();
    fs::remove_all(folder);
    return share <= 1.0 ? 0 : 1;
}

} // namespace

// Without arguments the matrix runs. An unknown mode prints the usage and gives 2, which keeps it
// apart from the 1 of a missed target or a run that failed.
int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "matrix";
    if (what == "matrix") {
        std::vector<int> counts;
        for (int i = 2; i < argc; ++i)
            counts.push_back(std::atoi(argv[i]));
        if (counts.empty())
            counts = {1, 16, 64};
        return matrix(counts);
    }
    if (what == "latency")
        return latency(argc > 2 ? std::atoi(argv[2]) : 200);
    if (what == "messages")
        return messages(argc > 2 ? std::atoi(argv[2]) : 600);
    std::fprintf(stderr, "usage: bench_bridge matrix [COUNTS...] | latency [N] | messages [SECONDS]\n");
    return 2;
}
