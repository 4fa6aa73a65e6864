// SPDX-License-Identifier: Apache-2.0
// vyrnsim: a VyrnM1 module on a pseudo-terminal, for trying the tool without hardware.
#include "tools/vyrnsim/ModuleRack.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "support/SafeFile.h"
#include "support/StandardStreams.h"
#include "VersionStamp.h"

#include <cerrno>
#include <csignal>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using vyrn::sim::emptyScene;
using vyrn::sim::ModuleRack;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::parseScene;
using vyrn::sim::parseTarget;
using vyrn::sim::Scene;
using vyrn::sim::SceneTarget;
using vyrn::sim::SimulatorFlood;
using vyrn::sim::SimulatorOptions;
using vyrn::support::FileStatus;
using vyrn::support::readRegularFile;
using vyrn::support::reserveStandardStreams;

namespace {

// Reads the command line into SimulatorOptions, serves the modules through a ModuleRack and then
// waits for signals. Options that shape the scene are first collected apart and put together after
// the last argument, so their order does not matter. Signals are blocked before the rack starts,
// the link is made before the device paths are printed, and the main thread then sleeps in
// sigwait() until told to stop. A wrong command line ends with status 2, a failed start with 1.
const char kUsage[] =
    "Usage: vyrnsim [options]\n"
    "Serves a VyrnM1 module on a new pseudo-terminal and prints its device path.\n"
    "Runs until SIGINT or SIGTERM. SIGUSR1 powers the module (every module) off and on:\n"
    "a configuration staged and not yet taken with EXIT_CONFIG is lost.\n"
    "\n"
    "  --modules N        serve N alike modules, each on a terminal of its own, and print\n"
    "                     one device path a line (default 1; not with --link or --log);\n"
    "                     module i (from 0) gives the serial number plus i\n"
    "  --link PATH        also make PATH a symbolic link to the device (removed at exit)\n"
    "  --log FILE         append one JSON line per accepted parameter write\n"
    "  --refuse-write N   refuse the N-th parameter write (from 1)\n"
    "  --silent           never answer\n"
    "  --stop-after N     answer N requests, then fall silent\n"
    "  --bad-crc N        send the N-th answer (from 1) with a broken CRC, once\n"
    "  --corrupt-answer N the same as --bad-crc N\n"
    "  --drop-answer N    never send the N-th answer (from 1), once\n"
    "  --ignore-exit      leave EXIT_CONFIG and COMMIT_CONFIG unanswered and stay in\n"
    "                     configuration mode\n"
    "  --misread-gate G   reading gate G's threshold back (0 to 15) gives another value, and\n"
    "                     so does the CRC-32 a version-4 module checks before it commits\n"
    "  --no-batches       say version 3 or 4 but answer SET_PARAMS and GET_PARAMS \"unknown\n"
    "                     command\" (the writes are still staged until EXIT_CONFIG)\n"
    "  --noise            put noise bytes, a stale answer and a REPORT before every answer\n"
    "  --pace BAUD        deliver the bytes as a line at BAUD bit/s would\n"
    "  --latency MS       hold the module's bytes as a USB adapter does: until MS\n"
    "                     milliseconds after the first byte held, or until 62 are held\n"
    "  --vanish-after N   serve N requests, then close the terminal (0: at the first)\n"
    "  --delay MS         wait MS milliseconds before each answer\n"
    "  --write-delay MS   wait MS milliseconds more before answering a parameter write\n"
    "  --slow-write N     only the N-th parameter write (from 1) waits, 0 all\n"
    "  --flood KIND       send without end as fast as the line takes: noise or reports\n"
    "\n"
    "The module (protocol version 4 unless told) reports once a frame outside configuration mode.\n"
    "  --protocol N       be a version-N module, 1 to 4 (1: no serial number, no energies;\n"
    "                     1 and 2: no batches, each write taken at once; 3: batches, and\n"
    "                     writes staged until EXIT_CONFIG takes them all together; 4: also\n"
    "                     says its board and flash, and takes requests of up to 1024 bytes)\n"
    "  --serial N         the serial number a version-2 module gives (default 1446051841)\n"
    "  --frame-ms MS      one frame every MS milliseconds (default 300; 0: no reports)\n"
    "  --line-speed BPS   the module's line speed at power-up (one of 9600 ... 460800); it\n"
    "                     then hears and answers only at it. Without it: 256000, heard at\n"
    "                     any speed until a tool sets another (parameter 5, version 4)\n"
    "  --restart-ms MS    after answering RESTART, hear and send nothing for MS milliseconds\n"
    "                     (default 500), then serve as after power-up\n"
    "  --scene FILE       what the module senses, one target a line (default: a person\n"
    "                     walks in to 2 m, stands, sits, walks out; again every 40 s)\n"
    "  --target TEXT      add a target (the scene is then the targets given):\n"
    "                       \"walk START END FROM TO\", \"stand START END AT\",\n"
    "                       \"sit START END AT\" (seconds of scene time, metres)\n"
    "  --empty            nobody in the field: background and noise only\n"
    "  --seed N           seed of the noise (same seed, same energies)\n"
    "  --loop SECONDS     start the timeline again after SECONDS (0: never)\n"
    "  A scene file may also hold \"seed N\" and \"loop SECONDS\" lines and # comments.\n"
    "\n"
    "  --help             show this text\n"
    "  --version          show the version\n";

// Takes a whole decimal number from 0 to 1000000000 and leaves `value` alone otherwise. Empty text
// needs its own test because strtol() then stops at the terminating zero, just as after a good
// number. An overflow comes back as LONG_MAX or LONG_MIN, which the range test refuses.
bool parseCount(const char* text, int* value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 1000000000)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// Only prints and hands back the exit status; the caller has to return it to end the program.
int usageError(const std::string& message)
{
    std::fprintf(stderr, "vyrnsim: %s (see --help)\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before any file or terminal is opened; a failure ends the program without a message.
    if (!reserveStandardStreams())
        return 1;
    SimulatorOptions options;
    std::string link;
    std::vector<SceneTarget> targets;
    // Being optional, it tells a scene file without targets from no scene file at all.
    std::optional<Scene> fileScene;
    bool empty = false;
    // -1 means not given. parseCount() yields no negative number, so 0 stays usable both as a seed
    // and as "never loop".
    int seed = -1;
    double loop = -1;
    int modules = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Acts at once: arguments after it are not looked at, but a mistake before it is still
        // reported.
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("vyrnsim %s\n", vyrn_file_version);
            return 0;
        }
        // The same field as --stop-after, here with 0 requests; of the two options the later one
        // wins.
        if (arg == "--silent") {
            options.answerLimit = 0;
            continue;
        }
        if (arg == "--noise") {
            options.noise = true;
            continue;
        }
        if (arg == "--ignore-exit") {
            options.ignoreExit = true;
            continue;
        }
        if (arg == "--no-batches") {
            options.noBatches = true;
            continue;
        }
        if (arg == "--empty") {
            empty = true;
            continue;
        }
        // The options without a value have all been handled above, so whatever gets here needs one
        // more argument. An unknown word at the very end also stops here, hence the two causes in
        // the message.
        if (i + 1 >= argc)
            return usageError("unknown option or missing value: " + arg);
        // Taken whatever it looks like: "--link --noise" makes a link named "--noise".
        const char* value = argv[++i];
        // Stays true for options that take any text. Branches with a message of their own return
        // directly; the others clear it and share the message after the chain.
        bool ok = true;
        if (arg == "--link")
            link = value;
        else if (arg == "--modules")
            ok = parseCount(value, &modules) && modules >= 1 && modules <= 256;
        else if (arg == "--log")
            options.logPath = value;
        else if (arg == "--refuse-write")
            ok = parseCount(value, &options.refuseWrite);
        else if (arg == "--stop-after")
            ok = parseCount(value, &options.answerLimit);
        else if (arg == "--bad-crc" || arg == "--corrupt-answer")
            ok = parseCount(value, &options.badCrcAnswer);
        else if (arg == "--drop-answer")
            ok = parseCount(value, &options.dropAnswer);
        else if (arg == "--misread-gate") {
            // parseCount() has already refused negative numbers, so only the upper end is tested.
            int gate = 0;
            if (!parseCount(value, &gate) || gate > 15)
                return usageError(std::string("--misread-gate takes a gate from 0 to 15, not ") + value);
            options.misreadGate = gate;
        } else if (arg == "--pace")
            ok = parseCount(value, &options.paceBitsPerSecond);
        else if (arg == "--latency")
            ok = parseCount(value, &options.latencyMs) && options.latencyMs <= 60000;
        else if (arg == "--vanish-after")
            ok = parseCount(value, &options.vanishAfterFrames);
        else if (arg == "--delay")
            ok = parseCount(value, &options.answerDelayMs);
        else if (arg == "--write-delay")
            ok = parseCount(value, &options.writeDelayMs);
        else if (arg == "--slow-write")
            ok = parseCount(value, &options.slowWrite);
        else if (arg == "--protocol") {
            // Checked as an int before it is narrowed to 16 bits; otherwise 65537 would pass for
            // version 1.
            int version = 0;
            if (!parseCount(value, &version) || version < 1 || version > vyrn::device::protocol::kProtocolVersion)
                return usageError(std::string("--protocol takes 1, 2, 3 or 4, not ") + value);
            options.identity.protocolVersion = static_cast<std::uint16_t>(version);
        } else if (arg == "--serial") {
            // parseCount() would not do: its limit lies below the default serial number,
            // 1446051841. Base 0 also takes hexadecimal, and reads a leading 0 as octal, so "010"
            // is 8.
            char* end = nullptr;
            // strtoull() sets errno on overflow but does not clear it on success, so an old value
            // would look like a failure.
            errno = 0;
            const unsigned long long v = std::strtoull(value, &end, 0);
            // strtoull() accepts a minus sign and wraps the number round: "-18446744073709551615"
            // would come out as 1.
            if (!*value || *end || errno || v > 0xFFFFFFFFull || *value == '-')
                return usageError(std::string("--serial takes a 32-bit number, not ") + value);
            options.identity.serialNumber = static_cast<std::uint32_t>(v);
        } else if (arg == "--frame-ms")
            ok = parseCount(value, &options.frameMs);
        else if (arg == "--line-speed") {
            int speed = 0;
            // The speeds allowed come from the parameter table, so no second list has to be kept
            // here.
            const auto* row = vyrn::config::parameterById(vyrn::device::protocol::PARAM_LINE_SPEED);
            if (!parseCount(value, &speed) || !vyrn::config::takesValue(*row, speed))
                return usageError(std::string("--line-speed takes one of the module's speeds, not ") + value);
            options.lineSpeed = speed;
        } else if (arg == "--restart-ms")
            ok = parseCount(value, &options.restartMs) && options.restartMs <= 60000;
        else if (arg == "--seed")
            ok = parseCount(value, &seed);
        else if (arg == "--loop") {
            // Whole seconds only, unlike a scene file's "loop" line, which takes fractions.
            int seconds = 0;
            ok = parseCount(value, &seconds);
            loop = seconds;
        } else if (arg == "--target") {
            // May be given several times; each one adds a person.
            SceneTarget target;
            std::string error;
            if (!parseTarget(value, &target, &error))
                return usageError(error);
            targets.push_back(target);
        } else if (arg == "--scene") {
            std::string text, error;
            if (const FileStatus read = readRegularFile(value, text); !read.ok())
                return usageError(std::string("cannot read the scene ") + value + ": " + read.cause());
            // There must be a Scene to point at before parseScene() writes to it. A second --scene
            // replaces the first; the files are not merged.
            fileScene.emplace();
            if (!parseScene(text, &*fileScene, &error))
                return usageError(std::string(value) + ": " + error);
        } else if (arg == "--flood") {
            const std::string kind = value;
            if (kind == "noise")
                options.flood = SimulatorFlood::Noise;
            else if (kind == "reports")
                options.flood = SimulatorFlood::Reports;
            else
                return usageError("--flood takes noise or reports, not " + kind);
        } else
            return usageError("unknown option: " + arg);
        if (!ok)
            return usageError("not a count: " + arg + " " + value);
    }

    // Tested after the loop, since the options may come in either order. "--modules 1" goes with
    // both.
    if (modules > 1 && (!link.empty() || !options.logPath.empty()))
        return usageError("--modules serves several modules: it takes neither --link nor --log");

    // The default scene unless one is given: a file, --empty, or targets of one's own.
    if (fileScene)
        options.scene = *fileScene;
    else if (empty || !targets.empty())
        options.scene = emptyScene();
    // With a scene file this drops its people but keeps its seed and loop time. Targets from the
    // command line are added afterwards, so they survive --empty.
    if (empty)
        options.scene.targets.clear();
    // Appended after a scene file's own targets. The position matters: it picks the noise each
    // target gets in sceneEnergies().
    options.scene.targets.insert(options.scene.targets.end(), targets.begin(), targets.end());
    // Set after the scene is chosen, so that the command line wins over a "seed" or "loop" line in
    // the file; earlier, copying the scene would undo it.
    if (seed >= 0)
        options.scene.seed = static_cast<std::uint64_t>(seed);
    // 0 counts as given: "--loop 0" also stops the default scene from repeating every 40 s.
    if (loop >= 0)
        options.scene.loopSeconds = loop;

    // Blocked before the serving thread starts, so only sigwait() below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    // New threads inherit this mask. A signal that comes during start-up stays pending until the
    // first sigwait() instead of ending the program halfway.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ModuleRack rack(modules, options);
    std::string error;
    if (!rack.start(&error)) {
        std::fprintf(stderr, "vyrnsim: %s\n", error.c_str());
        return 1;
    }
    // With a link there is exactly one module, as checked above, so module 0 is the one to link
    // to.
    const ModuleSimulator& simulator = rack.module(0);
    if (!link.empty()) {
        struct stat st
        {};
        // lstat() looks at the link itself, so one left pointing at a terminal long gone is found
        // too. Anything but a symbolic link is left in place, and symlink() then fails.
        if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            unlink(link.c_str());
        if (symlink(simulator.devicePath().c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "vyrnsim: cannot make the link %s: %s\n", link.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    for (std::size_t i = 0; i < rack.size(); ++i)
        std::printf("%s\n", rack.module(i).devicePath().c_str());
    // Into a pipe stdout is fully buffered; without the flush a script waiting for the path would
    // see nothing until exit.
    std::fflush(stdout);

    for (;;) {
        int signal = 0;
        // Ordinary signals do not queue: several SIGUSR1 arriving during one power cycle lead to
        // just one more.
        sigwait(&stopSignals, &signal);
        if (signal != SIGUSR1)
            break;
        for (std::size_t i = 0; i < rack.size(); ++i)
            rack.module(i).powerCycle();
    }
    // Reached on SIGINT or SIGTERM because both are blocked; their default action would end the
    // process here and leave the link behind.
    rack.stop();
    if (!link.empty())
        unlink(link.c_str());
    return 0;
}
