// SPDX-License-Identifier: Apache-2.0
// Power cuts during a firmware update: a cut inside flash operations and after bytes received,
// then the module starts again on its flash file and the host updates again. Counts the cuts,
// the bricks (a module that starts on a slot that did not verify, or answers nothing) and the
// resumed transfers, and the bytes sent again after a cut in the data phase.
//   power-cut-sweep [--body BYTES] [--every-byte N] [--every-flash N] [--random N] [--seed N]
// Exit 0 when no module was bricked, every second update succeeded and every resume cost at
// most the window's bytes and one sector.
#include "FirmwareImages.h"
#include "operations/FirmwareUpdate.h"
#include "operations/ModuleConnection.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

using vyrn::ops::FirmwareOutcome;
using vyrn::ops::FirmwareStep;
using vyrn::ops::FirmwareUpdateOptions;
using vyrn::ops::FirmwareUpdateResult;
using vyrn::ops::ModuleConnection;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;

namespace fs = std::filesystem;

namespace {

struct Cut
{
    bool atFlash = false;
    std::uint64_t at = 0; // 0: no cut
    int phase = -1;       // for the figures: which phase it fell in (-1 not known)
};

// Where each phase starts on the module's counters, from a run without a cut.
struct Mark
{
    std::uint64_t flash = 0;
    std::uint64_t bytes = 0;
};

struct Run
{
    FirmwareUpdateResult result;
    bool opened = false;
    std::map<FirmwareStep, Mark> marks;
};

struct Sweep
{
    std::size_t body = 16 * 1024;
    fs::path flash;
    vyrn::device::firmware::ImageFile image;
    std::uint64_t window = 8 * 1020, sector = 4096;
    int cuts = 0, bricks = 0, resumed = 0, failedAgain = 0, dataCuts = 0, costly = 0;
    std::uint64_t worstResend = 0;
};

SimulatorOptions moduleOptions(const Sweep& s, const Cut& cut)
{
    SimulatorOptions o;
    o.frameMs = 0;
    o.firmware.timing = {0, 0};
    o.restartMs = 0;
    o.firmware.flashPath = s.flash.string();
    if (cut.atFlash)
        o.firmware.cut.atOperation = cut.at;
    else
        o.cutAtByte = cut.at;
    return o;
}

Run update(Sweep& s, ModuleSimulator& module, bool mark)
{
    Run run;
    ModuleConnection connection;
    if (!connection.open(module.devicePath()))
        return run;
    run.opened = true;
    FirmwareUpdateOptions options;
    options.restartLimit = std::chrono::milliseconds(3000);
    options.pollInterval = std::chrono::milliseconds(5);
    if (mark)
        options.progress = [&](const vyrn::ops::FirmwareProgress& p) {
            if (!run.marks.count(p.step)) {
                const auto f = module.firmware();
                run.marks[p.step] = {f.flashOperations, f.bytesReceived};
            }
        };
    run.result = vyrn::ops::updateFirmware(connection.handle(), *connection.identity(), s.image, options);
    return run;
}

// One cut from a new module: the update with the cut, then the power back and the update again.
void tryCut(Sweep& s, const Cut& cut)
{
    fs::remove(s.flash);
    std::uint64_t firstSent = 0;
    {
        ModuleSimulator module(moduleOptions(s, cut));
        std::string error;
        if (!module.start(&error)) {
            std::fprintf(stderr, "cannot start the module: %s\n", error.c_str());
            std::exit(2);
        }
        firstSent = update(s, module, false).result.bytesSent;
    }
    ++s.cuts;
    ModuleSimulator module(moduleOptions(s, Cut{}));
    std::string error;
    if (!module.start(&error) || !module.firmware().bootable) {
        ++s.bricks;
        std::printf("brick: cut %s %llu: %s\n", cut.atFlash ? "flash" : "byte", static_cast<unsigned long long>(cut.at),
                    error.c_str());
        return;
    }
    const Run again = update(s, module, false);
    if (!again.opened) {
        ++s.bricks;
        std::printf("brick: cut %s %llu: no answer after the power came back\n", cut.atFlash ? "flash" : "byte",
                    static_cast<unsigned long long>(cut.at));
        return;
    }
    if (again.result.outcome != FirmwareOutcome::Updated) {
        ++s.failedAgain;
        std::printf("not updated after cut %s %llu: %s\n", cut.atFlash ? "flash" : "byte",
                    static_cast<unsigned long long>(cut.at), again.result.message.c_str());
    }
    if (again.result.resumedFrom > 0)
        ++s.resumed;
    if (cut.phase == 1 && !again.result.alreadyRunning) {
        ++s.dataCuts;
        const std::uint64_t resent = firstSent + again.result.bytesSent > s.body ? firstSent + again.result.bytesSent - s.body : 0;
        s.worstResend = std::max(s.worstResend, resent);
        if (resent > s.window + s.sector) {
            ++s.costly;
            std::printf("costly resume after cut %s %llu: %llu bytes sent again\n", cut.atFlash ? "flash" : "byte",
                        static_cast<unsigned long long>(cut.at), static_cast<unsigned long long>(resent));
        }
    }
}

int phaseOf(const std::array<Mark, 6>& bounds, bool atFlash, std::uint64_t at)
{
    for (int p = 4; p >= 0; --p)
        if (at > (atFlash ? bounds[p].flash : bounds[p].bytes))
            return p;
    return -1;
}

std::uint64_t option(int argc, char** argv, const char* name, std::uint64_t fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == name)
            return std::strtoull(argv[i + 1], nullptr, 10);
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    Sweep s;
    s.body = option(argc, argv, "--body", 16 * 1024);
    const std::uint64_t everyByte = option(argc, argv, "--every-byte", 64);
    const std::uint64_t everyFlash = option(argc, argv, "--every-flash", 1);
    const std::uint64_t random = option(argc, argv, "--random", 0);
    std::mt19937_64 rng(option(argc, argv, "--seed", 1));
    s.image = testImage(s.body);
    s.flash = fs::temp_directory_path() / ("vyrn-sweep-" + std::to_string(::getpid()) + ".flash");

    // A run without a cut: how many flash operations and bytes an update takes, phase by phase.
    Run clean;
    {
        fs::remove(s.flash);
        ModuleSimulator module(moduleOptions(s, Cut{}));
        std::string error;
        if (!module.start(&error))
            return std::fprintf(stderr, "cannot start the module: %s\n", error.c_str()), 2;
        clean = update(s, module, true);
        clean.marks[FirmwareStep::Done] = {module.firmware().flashOperations, module.firmware().bytesReceived};
        if (clean.result.outcome != FirmwareOutcome::Updated)
            return std::fprintf(stderr, "the update without a cut failed: %s\n", clean.result.message.c_str()), 2;
    }
    const std::array<FirmwareStep, 6> steps = {FirmwareStep::Beginning, FirmwareStep::Sending, FirmwareStep::Verifying,
                                               FirmwareStep::Activating, FirmwareStep::Confirming, FirmwareStep::Done};
    std::array<Mark, 6> bounds{};
    for (std::size_t i = 0; i < steps.size(); ++i)
        bounds[i] = clean.marks[steps[i]];
    const Mark total = bounds[5];
    std::printf("an update of %zu bytes: %llu flash operations, %llu bytes received\n", s.body,
                static_cast<unsigned long long>(total.flash), static_cast<unsigned long long>(total.bytes));

    for (std::uint64_t n = 1; everyFlash && n <= total.flash; n += everyFlash)
        tryCut(s, {true, n, phaseOf(bounds, true, n)});
    for (std::uint64_t n = everyByte; everyByte && n <= total.bytes; n += everyByte)
        tryCut(s, {false, n, phaseOf(bounds, false, n)});
    static const char* const kPhases[] = {"begin", "data", "verify", "activate", "confirm"};
    for (int p = 0; random && p < 5; ++p) {
        for (std::uint64_t k = 0; k < random; ++k) {
            const bool flash = (rng() & 1) && bounds[p + 1].flash > bounds[p].flash;
            const std::uint64_t from = flash ? bounds[p].flash : bounds[p].bytes;
            const std::uint64_t to = flash ? bounds[p + 1].flash : bounds[p + 1].bytes;
            tryCut(s, {flash, from + 1 + (to > from ? rng() % (to - from) : 0), p});
        }
        std::printf("random cuts in the %s phase: %llu\n", kPhases[p], static_cast<unsigned long long>(random));
    }
    fs::remove(s.flash);
    std::printf("cuts tried: %d\nbricks: %d\nresumed transfers: %d\nnot updated after the power came back: %d\n"
                "data-phase cuts: %d, most bytes sent again: %llu (bound %llu), over the bound: %d\n",
                s.cuts, s.bricks, s.resumed, s.failedAgain, s.dataCuts, static_cast<unsigned long long>(s.worstResend),
                static_cast<unsigned long long>(s.window + s.sector), s.costly);
    return s.bricks == 0 && s.failedAgain == 0 && s.costly == 0 ? 0 : 1;
}
