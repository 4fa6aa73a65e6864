// SPDX-License-Identifier: Apache-2.0
// Bytes from the serial line into the report decoder, as the live view drains them.
// Every report it gives stands whole in the stream as a module's report frame of the right
// size, and encodes back to that frame; a report the input describes survives the trip
// through the wire unchanged.
#include "device/FrameCodec.h"
#include "device/Protocol.h"
#include "device/Report.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vyrn::protocol;

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_reports: %s\n", what);
        std::abort();
    }
}

void decodeStream(const std::uint8_t* data, std::size_t size)
{
    FrameDecoder decoder;
    decoder.feed(data, size);
    while (auto frame = decoder.next()) {
        const auto report = DecodeReport(*frame);
        const bool isReport = frame->fromModule()
                              && ((frame->command == CMD_REPORT && frame->payload.size() == kReportPayload)
                                  || (frame->command == CMD_ENGINEERING_REPORT
                                      && frame->payload.size() == kEngineeringReportPayload));
        check(report.has_value() == isReport, "a report taken or refused wrongly");
        if (!report)
            continue;
        check(report->engineering == (frame->command == CMD_ENGINEERING_REPORT), "the wrong kind");
        const Frame again = EncodeReport(*report);
        check(again.command == frame->command && again.payload == frame->payload, "does not encode back");
    }
}

void roundTrip(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return;
    RadarReport report;
    report.engineering = (data[0] & 1) != 0;
    report.presence = data[1];
    report.nearestGate = data[2];
    for (std::size_t g = 0; report.engineering && g < report.energy.size() && 3 + 2 * g + 1 < size; ++g)
        report.energy[g] = getU16(data + 3 + 2 * g);
    const auto bytes = encodeFrame(EncodeReport(report));
    const auto frames = decodeFrames(bytes);
    check(frames.size() == 1, "an encoded report is not one frame");
    const auto back = DecodeReport(frames[0]);
    check(back && *back == report, "a report changes on the wire");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    decodeStream(data, size);
    roundTrip(data, size);
    return 0;
}
