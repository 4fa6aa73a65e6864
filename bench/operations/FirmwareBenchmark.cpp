// SPDX-License-Identifier: Apache-2.0
// A 256 KiB firmware update behind a USB adapter's latency timer (16 ms), against the time
// its frames need on the line: one run at each speed, the ratio printed (target at most 1.15
// at 256000 bit/s). The module's flash takes its default times (erase 25 ms a sector, program
// 0.5 ms a page, restart 500 ms).
#include "../../tests/operations/FirmwareImages.h"
#include "operations/FirmwareUpdate.h"
#include "operations/ModuleConnection.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <chrono>
#include <cstdio>

using Clock = std::chrono::steady_clock;

namespace {

int run(int speed)
{
    vyrn::sim::SimulatorOptions options;
    options.paceBitsPerSecond = speed;
    options.latencyMs = 16;
    options.frameMs = 0;
    vyrn::sim::ModuleSimulator module(options);
    std::string error;
    if (!module.start(&error))
        return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    vyrn::ops::ModuleConnection connection;
    if (!connection.open(module.devicePath(), speed))
        return std::fprintf(stderr, "%s\n", connection.error().message.c_str()), 1;
    std::size_t sentBytes = 0, receivedBytes = 0;
    connection.setTrace([&](RadarTraceDirection direction, const std::uint8_t*, std::size_t size) {
        (direction == RadarTraceDirection::Received ? receivedBytes : sentBytes) += size;
    });
    const auto image = testImage(256 * 1024);
    Clock::time_point sendingFrom, verifyingAt;
    vyrn::ops::FirmwareUpdateOptions update;
    update.lineSpeed = speed;
    update.progress = [&](const vyrn::ops::FirmwareProgress& p) {
        if (p.step == vyrn::ops::FirmwareStep::Sending && sendingFrom == Clock::time_point{})
            sendingFrom = Clock::now();
        if (p.step == vyrn::ops::FirmwareStep::Verifying && verifyingAt == Clock::time_point{})
            verifyingAt = Clock::now();
    };
    const auto begin = Clock::now();
    const auto r = vyrn::ops::updateFirmware(connection.handle(), *connection.identity(), image, update);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    if (r.outcome != vyrn::ops::FirmwareOutcome::Updated)
        return std::fprintf(stderr, "not updated: %s\n", r.message.c_str()), 1;
    // The host's bytes bound the update: the line carries each way at once.
    const double wire = vyrn::device::protocol::wireSeconds(std::max(sentBytes, receivedBytes), speed);
    const double body = std::chrono::duration<double>(verifyingAt - sendingFrom).count();
    std::printf("%d bit/s, latency 16 ms: update %.2f s, wire time %.2f s, ratio %.3f (target 1.15); "
                "the body alone %.2f s; restart 0.50 s of it\n",
                speed, seconds, wire, seconds / wire, body);
    return 0;
}

} // namespace

int main()
{
    return run(256000) | run(460800);
}
