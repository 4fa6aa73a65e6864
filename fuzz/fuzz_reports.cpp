// SPDX-License-Identifier: Apache-2.0
// Bytes from the serial line into the report decoder, as the live view drains them.
// Every report it gives stands whole in the stream as a module's report frame of the right
// size, and encodes back to that frame; a report the input describes survives the trip
// through the wire unchanged. The batch answers (SET_PARAMS, GET_PARAMS with its count) and
// requests found in the stream are taken exactly when well formed and encode back the same,
// and so are the IDENTIFY answers of every version.
#include "device/Batch.h"
#include "device/FrameCodec.h"
#include "device/Identity.h"
#include "device/Protocol.h"
#include "device/Report.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vyrn::device::protocol;

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_reports: %s\n", what);
        std::abort();
    }
}

void checkBatchAnswer(const Frame& frame)
{
    const std::vector<std::uint8_t>& p = frame.payload;
    const bool statusOnly = p.size() == kStatusPayload && getU16(p.data()) != STATUS_OK;
    if (frame.command == CMD_SET_PARAMS) {
        const auto answer = decodeSetParamsAnswer(p);
        const bool whole = p.size() == kSetParamsAnswer && (getU16(p.data()) != STATUS_OK || p[2] == kNoEntry);
        check(answer.has_value() == (statusOnly || whole), "a SET_PARAMS answer taken or refused wrongly");
        if (answer && whole)
            check(encodeSetParamsAnswer(*answer) == p, "a SET_PARAMS answer does not encode back");
    }
    if (frame.command == CMD_GET_PARAMS) {
        // As many values as the request asked for: the count the answer gives, and another.
        for (const std::size_t asked : {p.size() > 2 ? std::size_t{p[2]} : 0, std::size_t{frame.sequence} % 16}) {
            const auto answer = decodeGetParamsAnswer(p, asked);
            if (!answer)
                continue;
            if (statusOnly) {
                check(answer->values.empty(), "values from a status alone");
                continue;
            }
            const std::size_t count = answer->status == STATUS_OK ? asked : 0;
            check(answer->values.size() == count && p.size() == kGetParamsAnswerHead + 4 * count,
                  "a GET_PARAMS answer with the wrong count of values");
            check(encodeGetParamsAnswer(*answer) == p, "a GET_PARAMS answer does not encode back");
        }
    }
}

// Taken exactly at the sizes of the three forms; what a host may send it stays within what
// any module takes and what the protocol lets one announce.
void checkIdentifyAnswer(const Frame& frame)
{
    if (frame.command != CMD_IDENTIFY)
        return;
    const std::vector<std::uint8_t>& p = frame.payload;
    const auto identity = decodeIdentifyAnswer(p);
    const bool sized = p.size() == kIdentifyPayloadV1 || p.size() == kIdentifyPayload || p.size() == kIdentifyPayloadV4;
    check(identity.has_value() == sized, "an IDENTIFY answer taken or refused wrongly");
    if (!identity)
        return;
    const std::size_t limit = requestPayloadLimit(*identity);
    check(limit >= kMaxPayload && limit <= kMaxRequestPayloadLimit, "a request limit outside the protocol's");
    check(identity->protocolVersion >= kFirstCommitVersion || limit == kMaxPayload,
          "more than 64 bytes for a module before version 4");
    // An answer in its version's own form encodes back the same, the reserved byte aside.
    std::vector<std::uint8_t> again = encodeIdentifyAnswer(*identity, getU16(p.data()));
    if (again.size() != p.size())
        return;
    if (p.size() == kIdentifyPayloadV4)
        again[19] = p[19];
    check(again == p, "an IDENTIFY answer does not encode back");
}

// What the module reads from the host: a batch it takes is one the host could have built.
void checkBatchRequest(const Frame& frame)
{
    if (frame.command == CMD_SET_PARAMS)
        if (const auto entries = decodeSetParamsRequest(frame.payload))
            check(encodeSetParamsRequest(*entries) == frame.payload, "a SET_PARAMS request does not encode back");
    if (frame.command == CMD_GET_PARAMS)
        if (const auto entries = decodeGetParamsRequest(frame.payload))
            check(encodeGetParamsRequest(*entries) == frame.payload, "a GET_PARAMS request does not encode back");
}

void decodeStream(const std::uint8_t* data, std::size_t size)
{
    FrameDecoder decoder;
    decoder.feed(data, size);
    while (auto frame = decoder.next()) {
        if (frame->fromModule()) {
            checkBatchAnswer(*frame);
            checkIdentifyAnswer(*frame);
        } else
            checkBatchRequest(*frame);
        const auto report = decodeReport(*frame);
        const bool isReport = frame->fromModule()
                              && ((frame->command == CMD_REPORT && frame->payload.size() == kReportPayload)
                                  || (frame->command == CMD_ENGINEERING_REPORT
                                      && frame->payload.size() == kEngineeringReportPayload));
        check(report.has_value() == isReport, "a report taken or refused wrongly");
        if (!report)
            continue;
        check(report->engineering == (frame->command == CMD_ENGINEERING_REPORT), "the wrong kind");
        const Frame again = encodeReport(*report);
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
    const auto bytes = encodeFrame(encodeReport(report));
    const auto frames = decodeFrames(bytes);
    check(frames.size() == 1, "an encoded report is not one frame");
    const auto back = decodeReport(frames[0]);
    check(back && *back == report, "a report changes on the wire");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    decodeStream(data, size);
    roundTrip(data, size);
    return 0;
}
