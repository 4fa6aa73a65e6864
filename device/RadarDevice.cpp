// SPDX-License-Identifier: Apache-2.0
#include "device/RadarDevice.h"

#include "device/Batch.h"
#include "device/FrameCodec.h"
#include "device/Identity.h"
#include "device/Protocol.h"
#include "device/SerialPort.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>


using namespace vyrn::device::protocol;
using vyrn::device::serial::Clock;
using vyrn::device::serial::IoStatus;

// Drives a radar module over a serial port: a request goes out as a frame, its answer is matched
// by sequence and command, and a lost or damaged answer makes it go out again. The handle holds
// the shared state; openPath() opens the port, identifies the module and sets the limits and batch
// switches that later calls read. Single requests go through transact(), the commit's group of
// requests through exchange(). A command that fails on a handle returns 0 and leaves the cause in
// lastError. A port found gone goes through markGone(), and the handle then needs a new open.
struct RadarDevice
{
    vyrn::device::serial::SerialPort port;
    // Keeps the default limit of 64 even when requestLimit grows: a larger announcement is about
    // requests, not about what the module sends.
    FrameDecoder decoder;
    // Raised before each frame goes out, resends included, and wraps from 255 to 0. A late answer
    // to an earlier send therefore does not match the latest one.
    std::uint8_t sequence = 0;
    // Still false while openPath() waits for IDENTIFY; transact() goes by the open port then.
    bool connected = false;
    std::string gonePort; // the port that went away under an open connection; "" otherwise
    RadarDeviceError lastError;
    RadarTraceCallback trace;
    RadarModuleIdentity identity;           // valid while connected
    std::size_t requestLimit = kMaxPayload; // the longest request payload the module takes
    std::int32_t retries = 0;               // requests sent again since the port was opened
    // Whether this connection sends batches: a version-3 module, until it answers one
    // "unknown command"; from then on single writes (or reads), for the rest of the connection.
    bool batches = false;
    // Kept apart from `batches`, because a module may know SET_PARAMS and not GET_PARAMS; losing
    // SET_PARAMS clears both.
    bool batchReads = false;
    bool commits = false;           // a version-4 module: COMMIT_CONFIG, while batches go
    std::uint16_t refusedBatch = 0; // the batch command a version-3 module did not know,
                                    // SET_PARAMS once it was that one
    const std::atomic<bool>* stop = nullptr;
    bool answeredResend = false; // the last answer came to a resend of a request that went out
};

namespace {


// Replaces the whole error, so requestSent and answeredResend fall back to their defaults; a
// caller that wants them must set them after this call. Returns 0 so that a failing call can
// return it directly.
std::int32_t fail(RadarDevice& d, RadarDeviceErrorCode code, std::string message, int status = 0)
{
    d.lastError = {};
    d.lastError.code = code;
    d.lastError.moduleStatus = status;
    d.lastError.message = std::move(message);
    return 0;
}

std::int32_t failGone(RadarDevice& d)
{
    return fail(d, RadarDeviceErrorCode::DeviceGone,
                "the serial port " + d.gonePort + " is gone (unplugged?)");
}

// Ends the connection after the port was lost. The decoder is emptied so that half a frame from
// the old line cannot join bytes of the next one.
void markGone(RadarDevice& d)
{
    // Taken before the port is closed, and needed by failGone() below, which words its message
    // from it.
    d.gonePort = d.port.path();
    d.connected = false;
    d.port.close();
    d.decoder.clear();
    failGone(d);
}

// A call that needs the connection: a port that went away stays the cause until the next
// open or close, so the calls after it do not blame a connection that was never made.
std::int32_t failNotConnected(RadarDevice& d)
{
    if (!d.gonePort.empty())
        return failGone(d);
    return fail(d, RadarDeviceErrorCode::NotConnected, "not connected to the module");
}

const char* statusText(int status)
{
    switch (status) {
    case STATUS_NOT_IN_CONFIG: return "not in configuration mode";
    case STATUS_UNKNOWN_COMMAND: return "unknown command";
    case STATUS_UNKNOWN_PARAMETER: return "unknown parameter";
    case STATUS_OUT_OF_RANGE: return "value out of range";
    case STATUS_BAD_LENGTH: return "bad payload length";
    case STATUS_CONFIG_DIFFERS: return "configuration differs";
    default: return "unknown status";
    }
}

// Records a status other than OK as the error. The two flags come after fail(), which resets them:
// a refusal is itself an answer, so the request did go out, and answeredResend tells whether an
// earlier send may already have taken effect.
std::int32_t refused(RadarDevice& d, const std::string& what, int status)
{
    fail(d, RadarDeviceErrorCode::Refused,
         "the module refused " + what + " (status " + std::to_string(status) + ": " + statusText(status) + ")",
         status);
    d.lastError.requestSent = true;
    d.lastError.answeredResend = d.answeredResend;
    return 0;
}

void traceFrame(RadarDevice& d, RadarTraceDirection direction, const std::vector<std::uint8_t>& bytes)
{
    if (d.trace)
        d.trace(direction, bytes.data(), bytes.size());
}

// How one wait for an answer ended. TimedOut and Damaged lead to another send while sends are
// left; Lost and Stopped end the call.
enum class Wait {
    Answered,
    TimedOut,
    Damaged,
    Lost,
    Stopped
};

// How soon a wait notices that the caller asked to stop.
constexpr auto kStopSlice = std::chrono::milliseconds(50);

// Leaving configuration mode is what a stop is for: those requests still go out.
bool stopAsked(const RadarDevice& d, std::uint16_t command)
{
    return d.stop && d.stop->load() && command != CMD_EXIT_CONFIG && command != CMD_ABORT_CONFIG;
}

// A frame that failed its CRC but whose header says it is the answer awaited: the module
// did answer, so waiting out the rest of the attempt would only lose time.
bool answerDamaged(RadarDevice& d, std::uint8_t sequence, std::uint16_t command)
{
    // takeDamaged() empties the decoder's list, so a damaged header is judged once, against the
    // request awaited now, and cannot count against a later one.
    for (const DamagedHeader& h : d.decoder.takeDamaged())
        if ((h.flags & kModuleFlag) && h.sequence == sequence && h.command == command)
            return true;
    return false;
}

// An answer has its command's full size, or, when it refuses, may carry the status alone.
// IDENTIFY has three sizes: version 1's, version 2's with the serial number, version 4's.
// A batch's answer is checked whole: GET_PARAMS must carry as many values as were asked for.
bool answerFits(const std::vector<std::uint8_t>& payload, std::uint16_t command, std::size_t expected)
{
    // Decoded here in full, which is what lets the callers dereference the decoded answer without
    // testing it again.
    if (command == CMD_SET_PARAMS)
        return decodeSetParamsAnswer(payload).has_value();
    // Turns the expected size back into a number of values: for 4 values the caller expects 3 + 4
    // * 4 = 19 bytes, and (19 - 3) / 4 gives 4.
    if (command == CMD_GET_PARAMS)
        return decodeGetParamsAnswer(payload, (expected - kGetParamsAnswerHead) / 4).has_value();
    if (payload.size() == expected)
        return true;
    if (command == CMD_IDENTIFY && decodeIdentifyAnswer(payload))
        return true;
    // A bare status of OK does not fit when more was expected: a GET_PARAM answer without its
    // value is passed over, so that readOne() never reads past the payload.
    return payload.size() == kStatusPayload && getU16(payload.data()) != STATUS_OK;
}

// Reads until the response to (sequence, command) arrives, arrives damaged, or the deadline
// passes. Reports, frames of the host, stale answers and answers of the wrong size are
// passed over.
Wait awaitResponse(RadarDevice& d, std::uint8_t sequence, std::uint16_t command,
                   std::size_t payloadSize, Clock::time_point deadline, Frame* response)
{
    std::uint8_t buffer[256];
    for (;;) {
        // Takes the frames already in the decoder before reading the port, since one read may
        // bring several, or the answer may have come along with an earlier one.
        for (;;) {
            auto frame = d.decoder.next();
            // Asked right after next(), which is where damaged frames are noted, but acted on only
            // after the frame itself was tested: a good answer found in the same step wins over a
            // damaged copy.
            const bool damaged = answerDamaged(d, sequence, command);
            if (frame && d.trace)
                traceFrame(d, RadarTraceDirection::Received, encodeFrame(*frame));
            // The module flag keeps out an echo of the host's own request, which carries the same
            // sequence and command.
            if (frame && frame->fromModule() && frame->command != CMD_REPORT
                && frame->command != CMD_ENGINEERING_REPORT && frame->sequence == sequence
                && frame->command == command && answerFits(frame->payload, command, payloadSize)) {
                *response = std::move(*frame);
                return Wait::Answered;
            }
            if (damaged)
                return Wait::Damaged;
            // next() has nothing whole left, so more bytes are needed; a partial frame stays in
            // the decoder for the next round.
            if (!frame)
                break;
        }
        std::size_t got = 0;
        // Returns as soon as some bytes are there, not when the buffer is full; the deadline is a
        // point in time, so repeated reads do not extend it.
        switch (d.port.readSome(buffer, sizeof buffer, &got, deadline)) {
        case IoStatus::Done: d.decoder.feed(buffer, got); break;
        case IoStatus::TimedOut: return Wait::TimedOut;
        // Both mean the line can no longer be used; the caller closes the port through markGone().
        case IoStatus::Gone:
        case IoStatus::Failed: return Wait::Lost;
        }
    }
}

// awaitResponse in slices, so that a stop asked meanwhile ends the wait soon.
Wait awaitOrStop(RadarDevice& d, std::uint8_t sequence, std::uint16_t command, std::size_t payloadSize,
                 Clock::time_point deadline, Frame* response)
{
    for (;;) {
        // With a stop flag set and a timeout of 150 ms, the wait is cut at about 50 and 100 ms to
        // look at the flag. Without one it runs to the deadline in a single piece.
        const auto slice = d.stop ? std::min(deadline, Clock::now() + kStopSlice) : deadline;
        const Wait w = awaitResponse(d, sequence, command, payloadSize, slice, response);
        // A timeout before the deadline only means that the slice ended; any other result is
        // final. Bytes of an unfinished frame wait in the decoder between slices.
        if (w != Wait::TimedOut || Clock::now() >= deadline)
            return w;
        if (stopAsked(d, command))
            return Wait::Stopped;
    }
}

// One request, sent up to max(`attempts`, kMinSends) times, each send waiting up to
// `timeoutMs` for its answer; a damaged answer is sent again at once. Only the answer to
// the latest send is taken. The module's answer, or nothing with lastError set.
std::optional<Frame> transact(RadarDevice& d, std::uint16_t command,
                              const std::vector<std::uint8_t>& payload, std::size_t answerSize,
                              int attempts, int timeoutMs, bool once = false)
{
    // Both must be false to refuse: during openPath() the port is open while `connected` is not
    // yet set, and IDENTIFY has to pass.
    if (!d.connected && !d.port.isOpen()) {
        failNotConnected(d);
        return std::nullopt;
    }
    // Checked before the first send, because encodeFrame() gives an empty vector for a payload
    // over the limit, and nothing would go out.
    if (payload.size() > d.requestLimit) {
        fail(d, RadarDeviceErrorCode::InvalidArgument,
             "a request of " + std::to_string(payload.size()) + " bytes is longer than the module takes ("
                 + std::to_string(d.requestLimit) + ")");
        return std::nullopt;
    }
    // An `attempts` of 1 still gives 3 sends, and 5 gives 5. `once` overrides both, for requests
    // that must not be repeated.
    const int sends = once ? 1 : std::max(attempts, kMinSends);
    bool damaged = false;
    bool sentWhole = false;
    // requestSent tells the caller whether the module may have acted on a request although the
    // call was interrupted.
    const auto stopped = [&] {
        fail(d, RadarDeviceErrorCode::Interrupted, "interrupted");
        d.lastError.requestSent = sentWhole;
        return std::nullopt;
    };
    for (int attempt = 0; attempt < sends; ++attempt) {
        if (stopAsked(d, command))
            return stopped();
        // Flags 0 mark a frame of the host. The sequence is new on each pass, so an answer that
        // was merely late for the previous send is passed over.
        Frame request{0, ++d.sequence, command, payload};
        const auto bytes = encodeFrame(request, d.requestLimit);
        // One deadline covers both the write and the wait for the answer, so a slow write leaves
        // less time to wait.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        if (attempt > 0)
            ++d.retries;
        d.decoder.takeDamaged(); // what was damaged before this send is no answer to it
        traceFrame(d, attempt == 0 ? RadarTraceDirection::Sent : RadarTraceDirection::Resent, bytes);
        IoStatus sent = d.port.write(bytes.data(), bytes.size(), deadline);
        // The port is unusable, so no further send is tried. requestSent is set after markGone(),
        // which replaces the error, and is true only if an earlier pass got its request out whole.
        if (sent == IoStatus::Gone || sent == IoStatus::Failed) {
            markGone(d);
            d.lastError.requestSent = sentWhole;
            return std::nullopt;
        }
        // The request did not go out whole, so there is no answer to wait for; sentWhole keeps
        // what the earlier passes made it.
        if (sent == IoStatus::TimedOut)
            continue;
        // Read before sentWhole is set for this pass: on the first whole send it is false, on a
        // second one true. A pass whose write timed out does not make the next one a resend.
        const bool resend = sentWhole; // an earlier send went out and its answer was lost
        sentWhole = true;
        Frame response;
        switch (awaitOrStop(d, request.sequence, command, answerSize, deadline, &response)) {
        case Wait::Answered: d.answeredResend = resend; return response;
        // The last pass that waited decides the wording of the final error: damaged, then silent,
        // is reported as no answer.
        case Wait::TimedOut: damaged = false; break;
        case Wait::Damaged: damaged = true; break;
        case Wait::Lost:
            // markGone() writes a fresh error, so the flag has to follow it; this request had gone
            // out before the port was lost.
            markGone(d);
            d.lastError.requestSent = true;
            return std::nullopt;
        case Wait::Stopped: return stopped();
        }
    }
    const std::string sent = " (sent " + std::to_string(sends) + " times)";
    fail(d, RadarDeviceErrorCode::NoAnswer,
         damaged ? "the module's answers on " + d.port.path() + " arrive damaged" + sent
                 : "the module does not answer on " + d.port.path() + sent);
    // False only when not one write was completed, in which case the module cannot have received a
    // whole request.
    d.lastError.requestSent = sentWhole;
    return std::nullopt;
}

// One request of an exchange() together with the answer size that answerFits() is to expect.
struct Request
{
    std::uint16_t command = 0;
    std::vector<std::uint8_t> payload;
    std::size_t answerSize = kStatusPayload;
};

// Several requests in one write, then their answers, matched by sequence and command, in
// whatever order they come. The whole write is sent again (up to kMinSends in all) when an
// answer is lost or damaged, so each request in it must be one that may be repeated together
// with the others. The answers, in the order of the requests, or nothing with lastError set.
std::optional<std::vector<Frame>> exchange(RadarDevice& d, const std::vector<Request>& requests, int timeoutMs)
{
    bool damaged = false;
    bool sentWhole = false;
    for (int attempt = 0; attempt < kMinSends; ++attempt) {
        // ENTER_CONFIG stands for the whole group here: stopAsked() exempts only the two commands
        // that leave configuration mode, so this group can be stopped.
        if (stopAsked(d, CMD_ENTER_CONFIG)) {
            fail(d, RadarDeviceErrorCode::Interrupted, "interrupted");
            d.lastError.requestSent = sentWhole;
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> sequences;
        // Builds all frames into one buffer but traces them singly. Their sequences are noted in
        // request order, so sequences[i] belongs to requests[i]; a resend gets new ones
        // throughout.
        for (const Request& r : requests) {
            const auto frame = encodeFrame(Frame{0, ++d.sequence, r.command, r.payload}, d.requestLimit);
            sequences.push_back(d.sequence);
            traceFrame(d, attempt == 0 ? RadarTraceDirection::Sent : RadarTraceDirection::Resent, frame);
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        if (attempt > 0)
            ++d.retries;
        // Shared by the write and all the answers: `timeoutMs` is the time for the group, not for
        // each request in it.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // Drops what was damaged before this send, so that it cannot trigger another one.
        d.decoder.takeDamaged();
        const IoStatus sent = d.port.write(bytes.data(), bytes.size(), deadline);
        if (sent == IoStatus::Gone || sent == IoStatus::Failed) {
            markGone(d);
            d.lastError.requestSent = sentWhole;
            return std::nullopt;
        }
        // Part of the group may be missing on the line, so the whole of it is sent again in the
        // next pass.
        if (sent == IoStatus::TimedOut)
            continue;
        sentWhole = true;
        // An empty entry is a request still unanswered. Made anew for each send, so answers from
        // different sends are not mixed: if one of four was lost, all four must be answered again.
        std::vector<std::optional<Frame>> answers(requests.size());
        std::size_t missing = requests.size();
        damaged = false;
        std::uint8_t buffer[256];
        while (missing > 0 && !damaged) {
            while (auto frame = d.decoder.next()) {
                traceFrame(d, RadarTraceDirection::Received, encodeFrame(*frame));
                // A second answer to a request already answered finds no empty entry and is
                // ignored, so `missing` drops once per request.
                for (std::size_t i = 0; i < requests.size(); ++i)
                    if (!answers[i] && frame->fromModule() && frame->sequence == sequences[i]
                        && frame->command == requests[i].command
                        && answerFits(frame->payload, requests[i].command, requests[i].answerSize)) {
                        answers[i] = std::move(*frame);
                        --missing;
                        break;
                    }
            }
            // Counts only against requests still unanswered; a damaged copy of an answer already
            // held does no harm. Looked at after the decoder is drained, so that good answers from
            // the same read are taken first.
            for (const DamagedHeader& h : d.decoder.takeDamaged())
                for (std::size_t i = 0; i < requests.size(); ++i)
                    damaged = damaged
                              || (!answers[i] && (h.flags & kModuleFlag) && h.sequence == sequences[i]
                                  && h.command == requests[i].command);
            // Tested before reading again: with the last answer in hand, another read would only
            // wait for bytes nobody needs.
            if (missing == 0 || damaged)
                break;
            // Short slices when a stop flag is set, as in awaitOrStop(); bytes of an unfinished
            // frame stay in the decoder between them.
            const auto slice = d.stop ? std::min(deadline, Clock::now() + kStopSlice) : deadline;
            std::size_t got = 0;
            const IoStatus read = d.port.readSome(buffer, sizeof buffer, &got, slice);
            if (read == IoStatus::Done) {
                d.decoder.feed(buffer, got);
                continue;
            }
            if (read != IoStatus::TimedOut) {
                markGone(d);
                d.lastError.requestSent = true;
                return std::nullopt;
            }
            // The deadline is checked before the stop, so a group that ran out of time moves on to
            // the next pass, whose first step looks at the stop itself.
            if (Clock::now() >= deadline)
                break;
            if (stopAsked(d, CMD_ENTER_CONFIG)) {
                fail(d, RadarDeviceErrorCode::Interrupted, "interrupted");
                d.lastError.requestSent = true;
                return std::nullopt;
            }
        }
        // Otherwise the loop goes round and sends the whole group again, as long as passes are
        // left.
        if (missing == 0) {
            std::vector<Frame> out;
            // With `missing` at 0 each entry is filled, so each may be dereferenced.
            for (auto& a : answers)
                out.push_back(std::move(*a));
            // True from the second pass on, even if the write of the pass before it had timed out.
            d.answeredResend = attempt > 0;
            return out;
        }
    }
    const std::string sent = " (sent " + std::to_string(kMinSends) + " times)";
    fail(d, RadarDeviceErrorCode::NoAnswer,
         damaged ? "the module's answers on " + d.port.path() + " arrive damaged" + sent
                 : "the module does not answer on " + d.port.path() + sent);
    d.lastError.requestSent = sentWhole;
    return std::nullopt;
}

// Needs a payload of at least two bytes; answerFits() has already turned away shorter ones for the
// commands whose answers are read this way.
std::uint16_t statusOf(const Frame& response)
{
    return getU16(response.payload.data());
}

// The lower bound for what a caller may ask. transact() raises the attempts to kMinSends on its
// own, so a valid 1 still means three sends.
bool validBudget(std::int32_t attempts, std::int32_t timeoutMs)
{
    return attempts >= 1 && timeoutMs >= 1;
}

// Opens the port and makes the connection by a successful IDENTIFY. The old connection is dropped
// first, before the arguments are checked, so even a call refused for its arguments leaves the
// handle closed.
std::int32_t openPath(RadarDevice& d, const std::string& path, std::int32_t speed,
                      std::int32_t attempts, std::int32_t parity, std::int32_t flowControl,
                      std::int32_t timeoutMs)
{
    d.connected = false;
    d.gonePort.clear();
    d.port.close();
    d.decoder.clear();
    d.lastError = {};
    d.retries = 0;
    // Back to 64 before IDENTIFY goes out, since the module now on the line may not take the
    // longer requests of the one before.
    d.requestLimit = kMaxPayload;
    if (path.empty())
        return fail(d, RadarDeviceErrorCode::InvalidArgument, "no serial port selected");
    if (speed <= 0)
        return fail(d, RadarDeviceErrorCode::InvalidArgument,
                    "the speed must be a positive number of bits per second");
    if (parity != 0 || flowControl != 0 || !validBudget(attempts, timeoutMs))
        return fail(d, RadarDeviceErrorCode::InvalidArgument,
                    "only 8N1 without flow control and a positive budget are supported");
    // An error object that tests true is a failure to open; it is passed on as it came.
    if (RadarDeviceError e = d.port.open(path, speed)) {
        d.lastError = std::move(e);
        return 0;
    }
    // Asks for the longest form, but answerFits() lets the 8-byte and 12-byte ones through as
    // well, so older modules connect too.
    const auto answer = transact(d, CMD_IDENTIFY, {}, kIdentifyPayloadV4, attempts, timeoutMs);
    if (answer && statusOf(*answer) == STATUS_OK) {
        // May be dereferenced: with status OK, an answer gets past answerFits() only in one of the
        // sizes the decoder knows.
        d.identity = *decodeIdentifyAnswer(answer->payload);
        d.requestLimit = requestPayloadLimit(d.identity);
        d.connected = true;
        // Version 3 gets batches without commits, version 4 both, versions 1 and 2 neither. These
        // are starting values; batchUnknown() may clear them later.
        d.batches = d.identity.protocolVersion >= kFirstBatchVersion;
        d.commits = d.identity.protocolVersion >= kFirstCommitVersion;
        d.batchReads = d.batches;
        d.refusedBatch = 0;
        return 1;
    }
    // Without an answer transact() has already set the error, which must not be overwritten here.
    if (answer)
        refused(d, "to identify itself", statusOf(*answer));
    // Leaves gonePort alone: if the port vanished during IDENTIFY, later calls still name that as
    // the cause.
    d.port.close();
    return 0;
}

// Sends a command without payload that is answered by a status alone. Clears the old error first,
// then checks the budget before the connection, so a bad budget is reported even on a closed
// handle.
std::int32_t simpleCommand(RadarDeviceHandle h, std::uint16_t command, const char* what,
                           std::int32_t attempts, std::int32_t timeoutMs)
{
    if (!h)
        return 0;
    h->lastError = {};
    if (!validBudget(attempts, timeoutMs))
        return fail(*h, RadarDeviceErrorCode::InvalidArgument, "the budget must be positive");
    if (!h->connected)
        return failNotConnected(*h);
    const auto answer = transact(*h, command, {}, kStatusPayload, attempts, timeoutMs);
    if (!answer)
        return 0;
    if (statusOf(*answer) != STATUS_OK)
        return refused(*h, what, statusOf(*answer));
    return 1;
}

// Writes one parameter with SET_PARAM, as a 2-byte id and a 4-byte value. The caller has checked
// the connection and cleared the error; on 0 lastError is set.
std::int32_t writeOne(RadarDevice& d, std::uint16_t id, std::uint32_t value, std::int32_t timeoutMs)
{
    std::vector<std::uint8_t> payload;
    putU16(payload, id);
    putU32(payload, value);
    const auto answer = transact(d, CMD_SET_PARAM, payload, kStatusPayload, 1, timeoutMs);
    if (!answer)
        return 0;
    if (statusOf(*answer) != STATUS_OK)
        return refused(d, "parameter " + std::to_string(id), statusOf(*answer));
    return 1;
}

// Reads one value with GET_PARAM. `*value` is written only after a status of OK and stays
// untouched on any failure.
std::int32_t readOne(RadarDevice& d, std::uint16_t id, std::uint16_t index, std::uint32_t* value,
                     std::int32_t timeoutMs)
{
    std::vector<std::uint8_t> payload;
    putU16(payload, id);
    putU16(payload, index);
    const auto answer = transact(d, CMD_GET_PARAM, payload, kGetParamPayload, 1, timeoutMs);
    if (!answer)
        return 0;
    // Past this point the answer has its full 6 bytes, because a bare status is accepted only when
    // it refuses; the value lies after the 2-byte status.
    if (statusOf(*answer) != STATUS_OK)
        return refused(d, "to read parameter " + std::to_string(id), statusOf(*answer));
    *value = getU32(answer->payload.data() + 2);
    return 1;
}

// A module that does not know a batch command says so once; the connection then writes (or
// reads) one value at a time, without asking again. A module that takes SET_PARAMS but not
// GET_PARAMS still stages its writes.
bool batchUnknown(RadarDevice& d, std::uint16_t command, std::uint16_t status)
{
    // Any other refusal concerns the values, not the command, and must not switch batches off.
    if (status != STATUS_UNKNOWN_COMMAND)
        return false;
    // A commit is built from SET_PARAMS frames, so it goes with them. After an unknown GET_PARAMS
    // these two stay as they are and only the reads change.
    if (command == CMD_SET_PARAMS) {
        d.batches = false;
        d.commits = false;
    }
    d.batchReads = false;
    // Keeps the first command refused, except that SET_PARAMS replaces GET_PARAMS; a later
    // GET_PARAMS does not replace SET_PARAMS.
    if (d.refusedBatch == 0 || command == CMD_SET_PARAMS)
        d.refusedBatch = command;
    return true;
}

} // namespace

// The caller owns the handle and gives it back through the Destroy call below; no port is opened
// yet.
RadarDeviceHandle Kelto_Interface_RadarDevice_Serial_Create()
{
    return new RadarDevice;
}

// Opens the n-th port. A number below 1 gives an empty path, which openPath() refuses as no port
// selected, after closing what was open.
std::int32_t Kelto_Interface_RadarDevice_Serial_OpenByPortNum(RadarDeviceHandle handle,
                                                              std::int32_t portNumber,
                                                              std::int32_t speed,
                                                              std::int32_t attempts,
                                                              std::int32_t parity,
                                                              std::int32_t flowControl,
                                                              std::int32_t timeoutMs)
{
    if (!handle)
        return 0;
    const std::string path = vyrn::device::serial::portPathForNumber(portNumber);
    return openPath(*handle, path, speed, attempts, parity, flowControl, timeoutMs);
}

// As above, but by name; a null name counts as empty and ends in the same refusal.
std::int32_t Kelto_Interface_RadarDevice_Serial_OpenByPortName(RadarDeviceHandle handle,
                                                               const char* portName,
                                                               std::int32_t speed,
                                                               std::int32_t attempts,
                                                               std::int32_t parity,
                                                               std::int32_t flowControl,
                                                               std::int32_t timeoutMs)
{
    if (!handle)
        return 0;
    const std::string path = vyrn::device::serial::portPathForName(portName ? portName : "");
    return openPath(*handle, path, speed, attempts, parity, flowControl, timeoutMs);
}

// Not a mere query: it asks the port for an error, and a port found lost is closed here. From then
// on calls that need the connection report the device as gone.
std::int32_t Kelto_Interface_RadarDevice_IsConnected(RadarDeviceHandle handle)
{
    if (!handle)
        return 0;
    if (handle->connected && handle->port.reportsError())
        markGone(*handle);
    return handle->connected ? 1 : 0;
}

// Also forgets a port that went away, so later calls report "not connected" rather than a lost
// device. The retry count stays readable until the next open.
std::int32_t Kelto_Interface_RadarDevice_Serial_Close(RadarDeviceHandle handle)
{
    if (!handle)
        return 0;
    handle->connected = false;
    handle->gonePort.clear();
    handle->port.close();
    handle->decoder.clear();
    handle->lastError = {};
    return 1;
}

std::int32_t Kelto_Interface_RadarDevice_StartCmdMode(RadarDeviceHandle handle,
                                                      std::int32_t attempts,
                                                      std::int32_t timeoutMs)
{
    return simpleCommand(handle, CMD_ENTER_CONFIG, "to enter configuration mode", attempts, timeoutMs);
}

namespace {

// EXIT_CONFIG or ABORT_CONFIG. Silence or a refusal: either way the module may still be in
// configuration mode, which is what the user must know (powering it again ends it and
// discards what it staged). A port that went away says so instead.
std::int32_t leaveConfigMode(RadarDeviceHandle handle, std::uint16_t command, const char* what)
{
    if (simpleCommand(handle, command, what, kConfigModeAttempts, kConfigModeTimeoutMs))
        return 1;
    if (!handle)
        return 0;
    // simpleCommand() has just set this error; it decides which of the cases below applies.
    const RadarDeviceErrorCode code = handle->lastError.code;
    // Refused at its first send as out of configuration mode, it has left it already.
    if (code == RadarDeviceErrorCode::Refused && handle->lastError.moduleStatus == STATUS_NOT_IN_CONFIG
        && !handle->lastError.answeredResend) {
        fail(*handle, RadarDeviceErrorCode::Refused,
             "the module was no longer in configuration mode (powered off and on?)", STATUS_NOT_IN_CONFIG);
        handle->lastError.requestSent = true;
        return 0;
    }
    if (code == RadarDeviceErrorCode::NoAnswer || code == RadarDeviceErrorCode::Refused) {
        // Read before fail() clears it. It is the refusing status, or 0 when the module stayed
        // silent.
        const int status = handle->lastError.moduleStatus;
        fail(*handle, RadarDeviceErrorCode::ConfigModeNotLeft,
             "the module did not leave configuration mode; power it again", status);
    }
    // Other causes, such as no connection or a lost port, keep the error simpleCommand() gave
    // them.
    return 0;
}

} // namespace

std::int32_t Kelto_Interface_RadarDevice_StopCmdMode(RadarDeviceHandle handle)
{
    return leaveConfigMode(handle, CMD_EXIT_CONFIG, "to leave configuration mode");
}

// Takes only the pair (7, 1) and writes through writeOne(), never through a batch. The arguments
// are checked before the connection, so a null pointer is refused on a closed handle as well.
std::int32_t Kelto_Interface_RadarDevice_Protocol_SetParameter(RadarDeviceHandle handle,
                                                               std::int32_t kind,
                                                               std::int32_t count,
                                                               const std::uint16_t* parameterId,
                                                               const std::uint32_t* value,
                                                               std::int32_t timeoutMs)
{
    if (!handle)
        return 0;
    handle->lastError = {};
    if (kind != kWriteOneKind || count != kWriteOneCount || !parameterId || !value || timeoutMs < 1)
        return fail(*handle, RadarDeviceErrorCode::InvalidArgument,
                    "only the write of one parameter (7, 1) is supported");
    if (!handle->connected)
        return failNotConnected(*handle);
    return writeOne(*handle, *parameterId, *value, timeoutMs);
}

std::int32_t Kelto_Interface_RadarDevice_Protocol_GetParameter(RadarDeviceHandle handle,
                                                               std::uint16_t parameterId,
                                                               std::uint16_t index,
                                                               std::uint32_t* value,
                                                               std::int32_t timeoutMs)
{
    if (!handle)
        return 0;
    handle->lastError = {};
    if (!value || timeoutMs < 1)
        return fail(*handle, RadarDeviceErrorCode::InvalidArgument, "no place for the value");
    if (!handle->connected)
        return failNotConnected(*handle);
    return readOne(*handle, parameterId, index, value, timeoutMs);
}

// The handle must not be used afterwards, not even to ask for the error. A null handle is
// accepted, as delete ignores it.
std::int32_t Kelto_Interface_RadarDevice_Serial_Destroy(RadarDeviceHandle handle)
{
    delete handle;
    return 1;
}

// Sends repeated since the last open, counted per write: repeating a whole exchange adds 1,
// however many requests it holds.
std::int32_t Kelto_Interface_RadarDevice_GetRetryCount(RadarDeviceHandle handle)
{
    return handle ? handle->retries : 0;
}

// Returns a copy, which later calls do not change. A null handle has no error of its own, so one
// is made up here.
RadarDeviceError Kelto_Interface_RadarDevice_GetLastError(RadarDeviceHandle handle)
{
    if (!handle)
        return {RadarDeviceErrorCode::InvalidArgument, 0, 0, "no device handle"};
    return handle->lastError;
}

// Hands out the identity read at open or by the last successful Identify call, without asking the
// module. `identity` is left untouched on failure.
bool Kelto_Interface_RadarDevice_GetIdentity(RadarDeviceHandle handle, RadarModuleIdentity* identity)
{
    if (!handle || !identity)
        return false;
    if (!handle->connected) {
        failNotConnected(*handle);
        return false;
    }
    *identity = handle->identity;
    return true;
}

// Chooses between basic and engineering reports. The mode travels as a single byte, and values
// above 1 are refused here without a send.
std::int32_t Kelto_Interface_RadarDevice_SetReportMode(RadarDeviceHandle handle, std::uint8_t mode,
                                                       std::int32_t timeoutMs)
{
    if (!handle)
        return 0;
    handle->lastError = {};
    if (mode > REPORT_MODE_ENGINEERING || timeoutMs < 1)
        return fail(*handle, RadarDeviceErrorCode::InvalidArgument,
                    "the report mode is 0 (basic) or 1 (engineering)");
    if (!handle->connected)
        return failNotConnected(*handle);
    const auto answer = transact(*handle, CMD_SET_REPORT_MODE, {mode}, kStatusPayload, 1, timeoutMs);
    if (!answer)
        return 0;
    if (statusOf(*answer) != STATUS_OK)
        return refused(*handle, "to switch the report mode", statusOf(*answer));
    return 1;
}

// Takes the reports that have arrived without waiting for more, and returns how many there were.
// Frames that are not reports, such as late answers, are traced and dropped. The callback may
// close the handle but must not destroy it, as it is read again right afterwards.
std::int32_t Kelto_Interface_RadarDevice_DrainReports(RadarDeviceHandle handle,
                                                      const RadarReportCallback& callback)
{
    // Bounds one call on a line that never stops sending, so the caller is never held.
    constexpr std::size_t kMaxBytesPerDrain = 16384;
    if (!handle)
        return 0;
    handle->lastError = {};
    if (!handle->connected)
        return failNotConnected(*handle);
    std::uint8_t buffer[4096];
    std::size_t taken = 0;
    std::int32_t reports = 0;
    for (;;) {
        while (auto frame = handle->decoder.next()) {
            if (handle->trace)
                traceFrame(*handle, RadarTraceDirection::Received, encodeFrame(*frame));
            if (const auto report = decodeReport(*frame)) {
                ++reports;
                if (callback)
                    callback(*report);
                // The callback may have closed the handle: nothing more to read then.
                if (!handle->connected)
                    return reports;
            }
        }
        // Checked after the decoder was drained, so no whole frame is left behind. With 16383
        // bytes taken, one more read of up to 4096 is still made.
        if (taken >= kMaxBytesPerDrain)
            break;
        std::size_t got = 0;
        const IoStatus status = handle->port.readAvailable(buffer, sizeof buffer, &got);
        if (status != IoStatus::Done) {
            // The reports already delivered are still counted in the return value; the loss shows
            // in lastError and in the ended connection.
            markGone(*handle);
            break;
        }
        if (got == 0)
            break;
        taken += got;
        handle->decoder.feed(buffer, got);
    }
    return reports;
}

// Waits for bytes without taking any. A negative timeout counts as 0, an immediate look; 0 is
// returned for a timeout and a failure alike, and lastError is not touched.
std::int32_t Kelto_Interface_RadarDevice_WaitReadable(RadarDeviceHandle handle, std::int32_t timeoutMs)
{
    if (!handle || !handle->connected)
        return 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    return handle->port.waitReadable(deadline) == IoStatus::Done ? 1 : 0;
}

// Lets a caller wait on the port in its own poll loop. The descriptor still belongs to the port
// and is good only while the connection lasts, so it must be fetched again after an open.
int Kelto_Interface_RadarDevice_PollFd(RadarDeviceHandle handle)
{
    return handle && handle->connected ? handle->port.fd() : -1;
}

// Replaces the callback; an empty one turns tracing off. The bytes passed to it live only for the
// length of the call.
void Kelto_Interface_RadarDevice_SetTraceCallback(RadarDeviceHandle handle, RadarTraceCallback callback)
{
    if (handle)
        handle->trace = std::move(callback);
}

// Writes up to 10 parameters, in one SET_PARAMS where the module takes it, else one by one. On
// failure `failedEntry` gets the index of the entry at fault; it stays -1 on success and when the
// arguments or the connection are refused.
std::int32_t Kelto_Interface_RadarDevice_Protocol_SetParameters(RadarDeviceHandle handle,
                                                                std::int32_t count,
                                                                const std::uint16_t* parameterIds,
                                                                const std::uint32_t* values,
                                                                std::int32_t* failedEntry,
                                                                std::int32_t timeoutMs)
{
    if (!handle)
        return 0;
    handle->lastError = {};
    if (failedEntry)
        *failedEntry = -1;
    if (count < 1 || count > static_cast<std::int32_t>(kMaxSetBatch) || !parameterIds || !values || timeoutMs < 1)
        return fail(*handle, RadarDeviceErrorCode::InvalidArgument,
                    "a batch writes 1 to " + std::to_string(kMaxSetBatch) + " parameters");
    if (!handle->connected)
        return failNotConnected(*handle);
    // Keeps the error already set and only adds the index, so it must come after the call that
    // failed.
    const auto stopAt = [&](std::int32_t entry) {
        if (failedEntry)
            *failedEntry = entry;
        return 0;
    };
    if (handle->batches) {
        std::vector<BatchEntry> entries;
        for (std::int32_t i = 0; i < count; ++i)
            entries.push_back({parameterIds[i], values[i]});
        const auto answer = transact(*handle, CMD_SET_PARAMS, encodeSetParamsRequest(entries),
                                     kSetParamsAnswer, 1, timeoutMs);
        // Without an answer no entry can be singled out, so the first one is named.
        if (!answer)
            return stopAt(0);
        const SetParamsAnswer a = *decodeSetParamsAnswer(answer->payload);
        if (a.status == STATUS_OK)
            return 1;
        // True means the module does not know the command: the batch switches are now off and the
        // loop below writes the same values singly, in this same call.
        if (!batchUnknown(*handle, CMD_SET_PARAMS, a.status)) {
            // The index comes from the module and may lie outside the batch: kNoEntry (255) with a
            // count of 3 gives entry 0, while 2 stays 2. This keeps the look-up in parameterIds
            // within bounds.
            const std::int32_t entry = a.refusedEntry < count ? a.refusedEntry : 0;
            refused(*handle, "the batch of " + std::to_string(count) + " parameters at parameter " + std::to_string(parameterIds[entry]), a.status);
            return stopAt(entry);
        }
    }
    // Entries before `i` were each accepted by the module when this stops, so the index also tells
    // how far the writes came.
    for (std::int32_t i = 0; i < count; ++i)
        if (!writeOne(*handle, parameterIds[i], values[i], timeoutMs))
            return stopAt(i);
    return 1;
}

// Reads up to 15 values, in one GET_PARAMS where the module takes it, else one by one. `values` is
// filled only when all of them were read.
std::int32_t Kelto_Interface_RadarDevice_Protocol_GetParameters(RadarDeviceHandle handle,
                                                                std::int32_t count,
                                                                const std::uint16_t* parameterIds,
                                                                const std::uint16_t* indexes,
                                                                std::uint32_t* values,
                                                                std::int32_t timeoutMs)
{
    if (!handle)
        return 0;
    handle->lastError = {};
    if (count < 1 || count > static_cast<std::int32_t>(kMaxGetBatch) || !parameterIds || !indexes || !values
        || timeoutMs < 1)
        return fail(*handle, RadarDeviceErrorCode::InvalidArgument,
                    "a batch reads 1 to " + std::to_string(kMaxGetBatch) + " parameters");
    if (!handle->connected)
        return failNotConnected(*handle);
    if (handle->batchReads) {
        std::vector<BatchEntry> entries;
        for (std::int32_t i = 0; i < count; ++i)
            entries.push_back({parameterIds[i], indexes[i]});
        // 15 values make 3 + 4 * 15 = 63 bytes, just within the 64 a module may send.
        const std::size_t answerSize = kGetParamsAnswerHead + 4 * static_cast<std::size_t>(count);
        const auto answer = transact(*handle, CMD_GET_PARAMS, encodeGetParamsRequest(entries), answerSize, 1, timeoutMs);
        if (!answer)
            return 0;
        // answerFits() has decoded this payload with the same count, so the result is there.
        const GetParamsAnswer a = *decodeGetParamsAnswer(answer->payload, static_cast<std::size_t>(count));
        if (a.status == STATUS_OK) {
            std::copy(a.values.begin(), a.values.end(), values);
            return 1;
        }
        // Falls through to single reads only when the command is unknown; other refusals end the
        // call.
        if (!batchUnknown(*handle, CMD_GET_PARAMS, a.status))
            return refused(*handle, "to read a batch of " + std::to_string(count) + " parameters", a.status);
    }
    // Into a copy, so that a read cut short leaves the caller's values as they were.
    std::vector<std::uint32_t> read(static_cast<std::size_t>(count));
    // readOne() has set lastError when this returns; the values read so far are thrown away with
    // the copy.
    for (std::int32_t i = 0; i < count; ++i)
        if (!readOne(*handle, parameterIds[i], indexes[i], &read[static_cast<std::size_t>(i)], timeoutMs))
            return 0;
    std::copy(read.begin(), read.end(), values);
    return 1;
}

std::int32_t Kelto_Interface_RadarDevice_AbortCmdMode(RadarDeviceHandle handle)
{
    if (!handle)
        return 0;
    // Without batches no configuration is staged. A closed handle skips this test, so that
    // leaveConfigMode() can report the missing connection instead.
    if (handle->connected && !handle->batches)
        return fail(*handle, RadarDeviceErrorCode::InvalidArgument,
                    "the module takes each write at once: there is nothing staged to discard");
    return leaveConfigMode(handle, CMD_ABORT_CONFIG, "to discard the staged configuration");
}

std::int32_t Kelto_Interface_RadarDevice_UsesBatches(RadarDeviceHandle handle)
{
    return handle && handle->connected && handle->batches ? 1 : 0;
}

// Tells which batch command the module did not know, 0 when none was refused. It stays readable
// after a close and is reset by the next successful open.
std::uint16_t Kelto_Interface_RadarDevice_RefusedBatchCommand(RadarDeviceHandle handle)
{
    return handle ? handle->refusedBatch : 0;
}

// Only the pointer is kept: the flag must outlive its use here, or be taken away by passing null.
// Setting it ends running waits within about 50 ms, except those for leaving configuration mode.
void Kelto_Interface_RadarDevice_SetStop(RadarDeviceHandle handle, const std::atomic<bool>* stop)
{
    if (handle)
        handle->stop = stop;
}

// Tells whether CommitParameters may be used. It turns 0 once the module has answered SET_PARAMS
// with "unknown command".
std::int32_t Kelto_Interface_RadarDevice_Commits(RadarDeviceHandle handle)
{
    return handle && handle->connected && handle->batches && handle->commits ? 1 : 0;
}

// Enters configuration mode, stages up to 20 values and has them checked against `crc`, all in one
// exchange. `failedEntry` is set only when the module refused a batch; for silence or a differing
// configuration it stays -1.
std::int32_t Kelto_Interface_RadarDevice_CommitParameters(RadarDeviceHandle handle, std::int32_t count,
                                                          const std::uint16_t* parameterIds,
                                                          const std::uint32_t* values, std::uint32_t crc,
                                                          std::int32_t* failedEntry, std::int32_t timeoutMs)
{
    if (!handle)
        return 0;
    handle->lastError = {};
    if (failedEntry)
        *failedEntry = -1;
    constexpr auto kMaxCommitted = static_cast<std::int32_t>(2 * kMaxSetBatch);
    if (count < 1 || count > kMaxCommitted || !parameterIds || !values || timeoutMs < 1)
        return fail(*handle, RadarDeviceErrorCode::InvalidArgument,
                    "one exchange writes 1 to " + std::to_string(kMaxCommitted) + " parameters");
    if (!handle->connected)
        return failNotConnected(*handle);
    if (!handle->commits || !handle->batches)
        return fail(*handle, RadarDeviceErrorCode::InvalidArgument,
                    "the module does not check a configuration before it takes it");
    // The order matters to the evaluation below: ENTER_CONFIG first, COMMIT_CONFIG last, the
    // batches between. 13 parameters give four requests: enter, a batch of 10, a batch of 3,
    // commit.
    std::vector<Request> requests{{CMD_ENTER_CONFIG, {}, kStatusPayload}};
    for (std::int32_t from = 0; from < count; from += static_cast<std::int32_t>(kMaxSetBatch)) {
        std::vector<BatchEntry> entries;
        for (std::int32_t i = from; i < std::min(count, from + static_cast<std::int32_t>(kMaxSetBatch)); ++i)
            entries.push_back({parameterIds[i], values[i]});
        requests.push_back({CMD_SET_PARAMS, encodeSetParamsRequest(entries), kSetParamsAnswer});
    }
    std::vector<std::uint8_t> crcPayload;
    putU32(crcPayload, crc);
    requests.push_back({CMD_COMMIT_CONFIG, crcPayload, kStatusPayload});
    const auto answers = exchange(*handle, requests, timeoutMs);
    if (!answers)
        return 0;
    const std::uint16_t commit = statusOf(answers->back());
    // The first refused batch is the cause when the commit then found the staged copy short.
    std::int32_t refusedAt = -1;
    std::uint16_t refusedStatus = 0;
    // Walks the batches only, leaving out the first and last answer, and stops at the first
    // refusal, since refusedAt is then no longer negative.
    for (std::size_t b = 1; b + 1 < answers->size() && refusedAt < 0; ++b) {
        const SetParamsAnswer a = *decodeSetParamsAnswer((*answers)[b].payload);
        if (a.status == STATUS_OK)
            continue;
        // Called for its effect: if the command is unknown, batches and commits are switched off
        // for later calls. Nothing is written singly here.
        batchUnknown(*handle, CMD_SET_PARAMS, a.status);
        const auto from = static_cast<std::int32_t>((b - 1) * kMaxSetBatch);
        const std::int32_t inBatch = std::min(count, from + static_cast<std::int32_t>(kMaxSetBatch)) - from;
        // Turns the index within the batch into one within the whole list. With 13 parameters,
        // entry 1 of the second batch is 10 + 1 = 11; an index of 3 or more, such as kNoEntry,
        // gives 10.
        refusedAt = from + (a.refusedEntry < inBatch ? a.refusedEntry : 0);
        refusedStatus = a.status;
    }
    // The commit's status decides: OK means success whatever the single answers said.
    if (commit == STATUS_OK)
        return 1;
    if (refusedAt >= 0) {
        if (failedEntry)
            *failedEntry = refusedAt;
        return refused(*handle, "parameter " + std::to_string(parameterIds[refusedAt]), refusedStatus);
    }
    // Reached only when no batch was refused, so a refused batch is reported ahead of a refused
    // entry into configuration mode.
    if (const std::uint16_t enter = statusOf(answers->front()); enter != STATUS_OK)
        return refused(*handle, "to enter configuration mode", enter);
    if (commit == STATUS_CONFIG_DIFFERS) {
        // Called for the code, the status and the flags; the next line replaces only the message.
        refused(*handle, "the configuration", commit);
        handle->lastError.message = "the module's staged configuration differed (status 6)";
        return 0;
    }
    return refused(*handle, "to take the configuration", commit);
}

// Success means the module accepted the command, not that it is back. The connection and the
// identity stay as they were; the Identify call reads them anew.
std::int32_t Kelto_Interface_RadarDevice_Restart(RadarDeviceHandle handle)
{
    if (!handle)
        return 0;
    handle->lastError = {};
    if (!handle->connected)
        return failNotConnected(*handle);
    // Sent once: a second RESTART could meet the module back from the first.
    const auto answer = transact(*handle, CMD_RESTART, {}, kStatusPayload, 1, kConfigModeTimeoutMs, true);
    if (!answer)
        return 0;
    if (statusOf(*answer) != STATUS_OK)
        return refused(*handle, "to restart", statusOf(*answer));
    return 1;
}

// Asks for the identity on an open connection, with one send so that a caller can poll at its own
// pace. Without a good answer the old identity and switches stay, and the connection does too
// unless the port was lost.
std::int32_t Kelto_Interface_RadarDevice_Identify(RadarDeviceHandle handle, std::int32_t timeoutMs)
{
    if (!handle)
        return 0;
    handle->lastError = {};
    if (timeoutMs < 1)
        return fail(*handle, RadarDeviceErrorCode::InvalidArgument, "the budget must be positive");
    if (!handle->connected)
        return failNotConnected(*handle);
    const auto answer = transact(*handle, CMD_IDENTIFY, {}, kIdentifyPayloadV4, 1, timeoutMs, true);
    if (!answer)
        return 0;
    if (statusOf(*answer) != STATUS_OK)
        return refused(*handle, "to identify itself", statusOf(*answer));
    handle->identity = *decodeIdentifyAnswer(answer->payload);
    // Follows the new identity, as in openPath(), because limit and switches must fit the version
    // that answers now. Batches switched off by an unknown command are thereby tried again.
    handle->requestLimit = requestPayloadLimit(handle->identity);
    handle->batches = handle->identity.protocolVersion >= kFirstBatchVersion;
    handle->batchReads = handle->batches;
    handle->commits = handle->identity.protocolVersion >= kFirstCommitVersion;
    return 1;
}
