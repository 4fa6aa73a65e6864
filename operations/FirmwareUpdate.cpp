// SPDX-License-Identifier: Apache-2.0
#include "operations/FirmwareUpdate.h"

#include "device/FirmwareCommands.h"
#include "device/Identity.h"
#include "device/Protocol.h"
#include "operations/ReadBack.h"

#include <algorithm>
#include <deque>
#include <thread>

namespace vyrn::ops {

using namespace device::protocol;
using device::firmware::ImageFile;
using device::firmware::versionText;
using Clock = std::chrono::steady_clock;

namespace {

// The module's data answers: how long to wait for one, and when to give up.
constexpr int kAnswerBudgetMs = 2000;
// The verify answer carries a digest of the whole stored body, so it gets a longer wait than the
// basic 2000 ms.
constexpr int kVerifyTimeoutMs = 5000;
// An answer to the oldest request resets the count, so two silent windows in a row are survived
// and the third ends the transfer as interrupted.
constexpr int kSilentRounds = 3;        // windows in a row without an answer
// The count restarts once the module's offset passes the furthest one so far. Eight steps back are
// tolerated and the ninth aborts the transfer.
constexpr int kGoBackRounds = 8;        // requests to go back without the module getting further
// Being 64-bit, it widens the product with the 32-bit body length, so the limit cannot wrap for a
// large body.
constexpr std::uint64_t kMostSends = 4; // the body sent this many times over at most

// Pads to four upper-case digits: 0x2A becomes "0x002A". The six characters and the terminating
// zero fit the buffer of 8.
std::string hex16(std::uint16_t v)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

// A data request sent but not yet answered. offset + size is the offset the module answers with
// when it took exactly these bytes, and send() compares against that sum.
struct InFlight
{
    std::int32_t sequence = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// Carries one update from check to confirmation and is used for a single run(). begin(), send()
// and verify() return false after pointing their out parameter at the finished result; the later
// steps return that result directly. All of these refer to the member r, so run() copies it out
// before the object goes. The handle's connection, the identity, the image and the options are
// borrowed and must outlive the run.
class Updater
{
public:
    Updater(RadarDeviceHandle handle, const RadarModuleIdentity& identity, const ImageFile& image,
            const FirmwareUpdateOptions& options)
        : h(handle), id(identity), image(image), o(options), length(image.header.bodyLength)
    {
        // Both versions start as the running one, so a result that ends before the restart still
        // names the firmware the module runs.
        r.versionBefore = identity.firmwareVersion;
        r.versionAfter = identity.firmwareVersion;
    }

    FirmwareUpdateResult run();

private:
    // Every outcome is written here. The handle's last error is fetched only for outcomes a device
    // failure can cause; for Updated and Refused it stays at its default, since an error left from
    // an earlier, recovered request would mislead.
    FirmwareUpdateResult& end(FirmwareOutcome outcome, FirmwareStep step, std::string message)
    {
        r.outcome = outcome;
        r.stoppedAt = step;
        r.message = std::move(message);
        if (outcome != FirmwareOutcome::Updated && outcome != FirmwareOutcome::Refused)
            r.error = Kelto_Interface_RadarDevice_GetLastError(h);
        return r;
    }
    FirmwareUpdateResult& refused(FirmwareStep step, std::uint16_t status)
    {
        r.moduleStatus = status;
        return end(FirmwareOutcome::Refused, step,
                   std::string("the module refused the image: ") + firmwareStatusText(status)
                       + "; nothing was changed, it runs its old firmware");
    }
    // Sends no abort, unlike the failures in send(), so that a later update can resume. The offset
    // reported is the last one the module stated, not the end of what was sent: with 400 bytes
    // sent and 100 acknowledged it is 100.
    FirmwareUpdateResult& interrupted(FirmwareStep step, const std::string& why)
    {
        r.heldOffset = next;
        return end(FirmwareOutcome::Interrupted, step,
                   why + ": the module had taken " + std::to_string(next) + " of " + std::to_string(length)
                       + " bytes of the body and runs its old firmware; update again to resume");
    }
    void progress(FirmwareStep step)
    {
        if (o.progress)
            o.progress({step, next, length});
    }
    // Polled only while the body is being sent. Once verifying has begun, the caller's stop no
    // longer has an effect.
    bool stopped() const { return o.stop && o.stop->load(); }
    bool gone() const { return !Kelto_Interface_RadarDevice_IsConnected(h); }
    // Allows twice the time the bytes ahead need on the wire, on top of the fixed budget, because
    // an answer can come only after they have gone through. If wireSeconds gives 0.5, the wait is
    // 2000 + 1000 = 3000 ms.
    int answerTimeoutMs(std::size_t bytesAhead) const
    {
        constexpr int kSlowestSpeed = 9600;
        const int speed = o.lineSpeed > 0 ? o.lineSpeed : kSlowestSpeed;
        return kAnswerBudgetMs + static_cast<int>(2000 * wireSeconds(bytesAhead, speed));
    }

    bool begin(FirmwareUpdateResult** out);
    bool send(FirmwareUpdateResult** out);
    bool verify(FirmwareUpdateResult** out);
    FirmwareUpdateResult& activateAndConfirm(const std::optional<config::DeviceSettings>& before);
    FirmwareUpdateResult& confirm(const std::optional<config::DeviceSettings>& before);
    std::optional<RadarModuleIdentity> identify(int timeoutMs);
    std::optional<RadarModuleIdentity> awaitRestart();
    FirmwareUpdateResult& revert(const std::string& why);
    void abortTransfer();

    RadarDeviceHandle h;
    const RadarModuleIdentity& id;
    const ImageFile& image;
    const FirmwareUpdateOptions& o;
    const std::uint32_t length;
    std::uint32_t next = 0;
    FirmwareUpdateResult r;
};

// The answer is not looked at: the caller has already settled on ending the transfer, and a lost
// abort does not change that outcome.
void Updater::abortTransfer()
{
    std::vector<std::uint8_t> answer;
    Kelto_Interface_RadarDevice_Request(h, CMD_FW_ABORT, {}, kStatusPayload, kAnswerBudgetMs, &answer);
}

// Sent once: what the module says now (the handle keeps it too).
std::optional<RadarModuleIdentity> Updater::identify(int timeoutMs)
{
    // Empty covers both no answer in time and no identity to fetch, so the polling loops treat
    // either as "not back yet".
    RadarModuleIdentity identity;
    if (!Kelto_Interface_RadarDevice_Identify(h, timeoutMs) || !Kelto_Interface_RadarDevice_GetIdentity(h, &identity))
        return std::nullopt;
    return identity;
}

// Sends the image's header and learns from the answer where the body must start. On success `next`
// holds that offset, zero for a fresh transfer, and send() relies on it having been checked
// against the body's length.
bool Updater::begin(FirmwareUpdateResult** out)
{
    progress(FirmwareStep::Beginning);
    std::vector<std::uint8_t> answer;
    if (!Kelto_Interface_RadarDevice_Request(h, CMD_FW_BEGIN, image.headerBytes, kFwOffsetAnswer, kAnswerBudgetMs,
                                             &answer)) {
        *out = &end(FirmwareOutcome::Failed, FirmwareStep::Beginning,
                    "the module did not take the image's header: " + Kelto_Interface_RadarDevice_GetLastError(h).message);
        return false;
    }
    const auto a = decodeOffsetAnswer(answer);
    if (!a) {
        *out = &end(FirmwareOutcome::Failed, FirmwareStep::Beginning, "the module's answer to the header makes no sense");
        return false;
    }
    if (a->status != STATUS_OK) {
        *out = &refused(FirmwareStep::Beginning, a->status);
        return false;
    }
    // A sector size of 0 would make the remainder below divide by zero; 1 accepts any offset up to
    // the length.
    const std::uint32_t sector = std::max<std::uint32_t>(id.sectorSize, 1);
    // A resume must start on a sector boundary, or at the very end when the whole body is held.
    // With sectors of 4096 and a body of 10000, offsets 8192 and 10000 pass, while 5000 and 12288
    // are turned down.
    if (a->offset > length || (a->offset != length && a->offset % sector != 0)) {
        abortTransfer();
        *out = &end(FirmwareOutcome::Failed, FirmwareStep::Beginning,
                    "the module said it holds " + std::to_string(a->offset) + " bytes of a body of "
                        + std::to_string(length) + ": not an offset it can resume from; nothing was changed");
        return false;
    }
    // At offset == length the loop in send() does not run at all, and the update goes straight on
    // to the verify.
    next = r.resumedFrom = a->offset;
    return true;
}

// The body from `next`, with up to the module's window of requests unanswered.
bool Updater::send(FirmwareUpdateResult** out)
{
    // Raising the limit to one byte more than the data head keeps the subtraction from wrapping
    // and the chunk at least 1, so each request makes progress.
    const std::size_t chunk = std::max<std::size_t>(requestPayloadLimit(id), kFwDataHead + 1) - kFwDataHead;
    // At least one request must be allowed out, or the queue would be empty when its front is
    // read; 16 caps what the module claims.
    const std::size_t window = std::clamp<std::size_t>(id.window, 1, 16);
    const std::size_t frameBytes = kHeaderSize + kFwDataHead + chunk + kCrcSize;
    std::deque<InFlight> inFlight;
    // The requests in flight cover the bytes from `next` up to sentUpTo without a gap. When none
    // are in flight the two are equal, so inside the loop the filling step sends at least one
    // request and the queue has a front.
    std::uint32_t sentUpTo = next, furthest = next;
    int silent = 0, wentBack = 0;
    while (next < length) {
        progress(FirmwareStep::Sending);
        if (stopped()) {
            *out = &interrupted(FirmwareStep::Sending, "stopped");
            return false;
        }
        while (inFlight.size() < window && sentUpTo < length) {
            // The last chunk is cut to what is left: with chunks of 100 and a body of 250, the
            // sizes are 100, 100 and 50.
            const std::uint32_t size = static_cast<std::uint32_t>(std::min<std::size_t>(chunk, length - sentUpTo));
            const std::int32_t sequence = Kelto_Interface_RadarDevice_SendRequest(
                h, CMD_FW_DATA, encodeDataRequest(sentUpTo, image.body.data() + sentUpTo, size));
            if (sequence < 0) {
                *out = &interrupted(FirmwareStep::Sending, "the body could not be sent");
                return false;
            }
            inFlight.push_back({sequence, sentUpTo, size});
            sentUpTo += size;
            r.bytesSent += size;
        }
        std::vector<std::uint8_t> answer;
        // Requests are awaited in the order they were sent. A copy is taken because the entry is
        // popped before its offset and size are last used.
        const InFlight oldest = inFlight.front();
        if (!Kelto_Interface_RadarDevice_AwaitAnswer(h, oldest.sequence, CMD_FW_DATA, kFwOffsetAnswer,
                                                     answerTimeoutMs(frameBytes * window), &answer)) {
            // A lost connection or a stop ends the transfer at once; only plain silence is counted
            // and retried. The counter is raised last, so it moves only when the first two tests
            // are false.
            if (gone() || stopped() || ++silent >= kSilentRounds) {
                *out = &interrupted(FirmwareStep::Sending, gone() ? "the module went away" : stopped() ? "stopped"
                                                                                                       : "the module stopped answering");
                return false;
            }
            // Send again from what the module last said it expects.
            inFlight.clear();
            sentUpTo = next;
            continue;
        }
        silent = 0;
        inFlight.pop_front();
        const auto a = decodeOffsetAnswer(answer);
        // A refusal is not retried. The transfer is aborted, so the next update does not resume
        // from it.
        if (!a || a->status != STATUS_OK) {
            abortTransfer();
            *out = &end(FirmwareOutcome::Failed, FirmwareStep::Sending,
                        a ? std::string("the module refused the body at byte ") + std::to_string(oldest.offset) + ": "
                                + firmwareStatusText(a->status) + "; it runs its old firmware"
                          : "the module's answer to the body makes no sense; it runs its old firmware");
            return false;
        }
        // Must come before the offset is stored: an offset beyond the body would end the loop as
        // if everything had been taken.
        if (a->offset > length) {
            abortTransfer();
            *out = &end(FirmwareOutcome::Failed, FirmwareStep::Sending,
                        "the module asked for byte " + std::to_string(a->offset) + " of a body of "
                            + std::to_string(length) + " bytes; the transfer was abandoned, it runs its old firmware");
            return false;
        }
        next = a->offset;
        // Only ground never reached before clears the count. A module that swings between the same
        // two offsets therefore still runs into the limit.
        if (next > furthest) {
            furthest = next;
            wentBack = 0;
        }
        // With a request for bytes 0 to 99, the answer 100 is the expected one and the rest stays
        // in flight. The answer 0 counts as a step back and sending restarts at 0. The answer 300
        // skips ahead: sending restarts at 300 without counting as a step back.
        if (next != oldest.offset + oldest.size) {
            // The module expects other bytes: what is in flight is not taken, send from there.
            if (next < oldest.offset + oldest.size && ++wentBack > kGoBackRounds) {
                abortTransfer();
                *out = &end(FirmwareOutcome::Failed, FirmwareStep::Sending,
                            "the module keeps asking for bytes it was sent (byte " + std::to_string(next)
                                + " again); the transfer was abandoned, it runs its old firmware");
                return false;
            }
            inFlight.clear();
            sentUpTo = next;
        }
        // Bounds the total even when the module creeps forward and keeps resetting the other
        // counters. A body of 100000 bytes may cost 400000 sent bytes plus one window of frames.
        if (r.bytesSent > kMostSends * length + frameBytes * window) {
            abortTransfer();
            *out = &end(FirmwareOutcome::Failed, FirmwareStep::Sending,
                        "the module took too little of what it was sent; the transfer was abandoned, it runs its old firmware");
            return false;
        }
    }
    return true;
}

// Has the module check its stored copy and compares the digest it returns with the one in the
// image's header, so activation needs both sides to agree. A missing answer is an interruption
// without an abort, which keeps the transfer for a resume.
bool Updater::verify(FirmwareUpdateResult** out)
{
    progress(FirmwareStep::Verifying);
    std::vector<std::uint8_t> answer;
    if (!Kelto_Interface_RadarDevice_Request(h, CMD_FW_VERIFY, {}, kFwVerifyAnswer, kVerifyTimeoutMs, &answer)) {
        *out = &interrupted(FirmwareStep::Verifying, "the module did not answer the verify");
        return false;
    }
    const auto a = decodeVerifyAnswer(answer);
    if (!a || a->status != STATUS_OK || a->digest != image.header.bodySha256) {
        const std::string why = !a               ? "its answer makes no sense"
                                : a->status != 0 ? firmwareStatusText(a->status)
                                                 : "the SHA-256 it read differs from the image's";
        // The abort is sent when the module reported success but the digest differs, or when its
        // answer could not be read. After a failure status of its own, none is sent.
        if (!a || a->status == 0)
            abortTransfer();
        *out = &end(FirmwareOutcome::Failed, FirmwareStep::Verifying,
                    "the module's copy of the body did not verify (" + why
                        + "); the transfer is forgotten, it runs its old firmware");
        return false;
    }
    return true;
}

// Polls until the module reports another slot or a trial start. At the deadline it gives the last
// identity heard, so the caller can tell a module still on its old firmware from one that never
// answered, which gives none.
std::optional<RadarModuleIdentity> Updater::awaitRestart()
{
    progress(FirmwareStep::Restarting);
    const auto deadline = Clock::now() + o.restartLimit;
    // Each identify waits one poll interval, at least 1 ms.
    const int slice = static_cast<int>(std::max<std::int64_t>(o.pollInterval.count(), 1));
    std::optional<RadarModuleIdentity> last;
    while (Clock::now() < deadline && !gone()) {
        const auto asked = Clock::now();
        if (auto now = identify(slice)) {
            last = now;
            if (now->runningSlot != id.runningSlot || now->slotState == kSlotTrial)
                return now;
        }
        // The pause counts from when the question was asked, so a slow answer shortens it, and it
        // does not run past the deadline.
        std::this_thread::sleep_until(std::min(deadline, asked + o.pollInterval));
    }
    return last;
}

// The new firmware is not confirmed: a restart in the trial brings the old one back.
FirmwareUpdateResult& Updater::revert(const std::string& why)
{
    // The return value is not used; what the polling hears decides the outcome. An answer given
    // before the restart still says trial, so the loop keeps asking.
    Kelto_Interface_RadarDevice_Restart(h);
    const auto deadline = Clock::now() + o.restartLimit;
    while (Clock::now() < deadline && !gone()) {
        const auto asked = Clock::now();
        if (auto now = identify(static_cast<int>(o.pollInterval.count()))) {
            // Stored for each answer, so a result that ends as Failed still tells which firmware
            // was last heard.
            r.identityAfter = now;
            r.versionAfter = now->firmwareVersion;
            if (now->slotState == kSlotConfirmed)
                return end(FirmwareOutcome::Reverted, FirmwareStep::ReadingBack,
                           why + "; the new firmware was not confirmed and the module runs its old firmware "
                               + versionText(now->firmwareVersion) + " again");
        }
        std::this_thread::sleep_until(std::min(deadline, asked + o.pollInterval));
    }
    return end(FirmwareOutcome::Failed, FirmwareStep::ReadingBack,
               why + "; the new firmware was not confirmed: the module goes back to its old firmware at its next restart");
}

// A missing answer to the activation is not an error, because the module may already be
// restarting. Only an explicit refusal ends here; otherwise the identity heard after the restart
// decides.
FirmwareUpdateResult& Updater::activateAndConfirm(const std::optional<config::DeviceSettings>& before)
{
    progress(FirmwareStep::Activating);
    // Sent once: a second FW_ACTIVATE would not be the same request; IDENTIFY tells what happened.
    const std::int32_t sequence = Kelto_Interface_RadarDevice_SendRequest(h, CMD_FW_ACTIVATE, {});
    std::vector<std::uint8_t> answer;
    if (sequence >= 0
        && Kelto_Interface_RadarDevice_AwaitAnswer(h, sequence, CMD_FW_ACTIVATE, kStatusPayload, kAnswerBudgetMs, &answer)
        && getU16(answer.data()) != STATUS_OK)
        return refused(FirmwareStep::Activating, getU16(answer.data()));
    if (gone())
        return end(FirmwareOutcome::Interrupted, FirmwareStep::Activating,
                   "the module went away while it activated the new firmware; it starts it for one trial and goes "
                   "back to its old firmware unless the update is confirmed: update again");
    const auto back = awaitRestart();
    if (!back)
        return end(FirmwareOutcome::Failed, FirmwareStep::Restarting,
                   "the module did not come back within " + std::to_string(o.restartLimit.count())
                       + " ms after it activated the new firmware; not confirmed, it goes back to its old firmware at "
                         "its next restart");
    r.identityAfter = back;
    r.versionAfter = back->firmwareVersion;
    // Both must hold: a trial of another version is not this image, and this version outside a
    // trial is not the start being waited for.
    if (back->slotState != kSlotTrial || back->firmwareVersion != image.header.firmwareVersion)
        return end(FirmwareOutcome::Reverted, FirmwareStep::Restarting,
                   "the module did not start the new firmware; it runs " + versionText(back->firmwareVersion) + " again");
    return confirm(before);
}

// The configuration read back on the new firmware, as it was before; then FW_CONFIRM, once.
FirmwareUpdateResult& Updater::confirm(const std::optional<config::DeviceSettings>& before)
{
    progress(FirmwareStep::ReadingBack);
    // Being able to answer this read is itself a condition for confirming. A failure leads to
    // revert() while the trial can still be undone by a restart.
    const ReadBackResult after = readModuleValues(h);
    if (!after.ok)
        return revert("the new firmware did not let its configuration be read back (" + after.error.message + ")");
    // Without earlier values, as when an interrupted trial is finished, there is nothing to
    // compare and a successful read is enough.
    if (before && !(after.values == *before))
        return revert("the new firmware holds another configuration than the old one did");
    progress(FirmwareStep::Confirming);
    const std::int32_t sequence = Kelto_Interface_RadarDevice_SendRequest(h, CMD_FW_CONFIRM, {});
    std::vector<std::uint8_t> answer;
    const bool answered =
        sequence >= 0
        && Kelto_Interface_RadarDevice_AwaitAnswer(h, sequence, CMD_FW_CONFIRM, kStatusPayload, kAnswerBudgetMs, &answer);
    if (!answered || getU16(answer.data()) != STATUS_OK) {
        // Not sent again: IDENTIFY says whether it took.
        const auto now = identify(kAnswerBudgetMs);
        // The version is checked as well because the old firmware, once back, also reports a
        // confirmed slot.
        if (!now || now->slotState != kSlotConfirmed || now->firmwareVersion != image.header.firmwareVersion)
            return end(FirmwareOutcome::Failed, FirmwareStep::Confirming,
                       "the module did not confirm the new firmware; it goes back to its old firmware at its next "
                       "restart");
        r.identityAfter = now;
    } else if (r.identityAfter) {
        // The identity from the trial is brought up to date without asking again. The counter only
        // rises: 3 with an image of 5 becomes 5, and 7 stays 7.
        r.identityAfter->slotState = kSlotConfirmed;
        r.identityAfter->securityCounter = std::max(r.identityAfter->securityCounter, image.header.securityCounter);
    }
    // Finishing an earlier trial sends no body and leaves `next` at 0; this makes the last
    // progress report show the full length.
    next = length;
    progress(FirmwareStep::Done);
    return end(FirmwareOutcome::Updated, FirmwareStep::Done,
               "the module runs firmware " + versionText(image.header.firmwareVersion) + ", confirmed");
}

// Settles everything that needs no transfer first. The protocol version comes before the image
// checks, and a version already running is either finished from its trial or reported as done.
// Only then does the module's state start to change.
FirmwareUpdateResult Updater::run()
{
    progress(FirmwareStep::Checking);
    if (id.protocolVersion < kFirstFirmwareVersion)
        return end(FirmwareOutcome::Refused, FirmwareStep::Checking,
                   "the module speaks protocol version " + std::to_string(id.protocolVersion)
                       + ": a firmware update needs version 4; nothing was sent");
    if (const auto why = imageMismatch(image, id))
        return end(FirmwareOutcome::Refused, FirmwareStep::Checking, *why + "; nothing was sent");
    const bool sameVersion = id.firmwareVersion == image.header.firmwareVersion;
    if (sameVersion && id.slotState == kSlotTrial) {
        // An update that stopped after its activation: finish it.
        r.identityAfter = id;
        return confirm(std::nullopt);
    }
    if (sameVersion) {
        r.alreadyRunning = true;
        r.identityAfter = id;
        next = length;
        return end(FirmwareOutcome::Updated, FirmwareStep::Done,
                   "the module runs firmware " + versionText(id.firmwareVersion) + " already; nothing was sent");
    }
    // Has to be read while the old firmware runs; confirm() compares the new firmware's values
    // with these.
    const ReadBackResult before = readModuleValues(h);
    if (!before.ok)
        return end(FirmwareOutcome::Failed, FirmwareStep::Checking,
                   "the module's configuration could not be read before the update: " + before.error.message);
    FirmwareUpdateResult* stoppedWith = nullptr;
    // The order matters and the first failure stops the chain. Each step sets the pointer before
    // it returns false, so it is not null where it is read.
    if (!begin(&stoppedWith) || !send(&stoppedWith) || !verify(&stoppedWith))
        return *stoppedWith;
    return activateAndConfirm(before.values);
}

} // namespace

// The board is compared first, then the counter, then the size, and the first mismatch is the one
// told. An equal security counter and a body that exactly fills the slot both pass.
std::optional<std::string> imageMismatch(const ImageFile& image, const RadarModuleIdentity& module)
{
    const auto& h = image.header;
    if (h.hardwareId != module.hardwareId)
        return "the image is for board " + hex16(h.hardwareId) + ", the module is board " + hex16(module.hardwareId);
    if (h.securityCounter < module.securityCounter)
        return "the image's security counter " + std::to_string(h.securityCounter) + " is below the module's "
               + std::to_string(module.securityCounter) + " (a downgrade)";
    if (h.bodyLength > module.slotCapacity)
        return "the image's body of " + std::to_string(h.bodyLength) + " bytes is larger than the module's slot of "
               + std::to_string(module.slotCapacity);
    return std::nullopt;
}

// The temporary Updater lives until the full expression ends, and run() returns by value, so no
// reference into it escapes.
FirmwareUpdateResult updateFirmware(RadarDeviceHandle handle, const RadarModuleIdentity& identity,
                                    const ImageFile& image, const FirmwareUpdateOptions& options)
{
    return Updater(handle, identity, image, options).run();
}

const char* firmwareOutcomeName(FirmwareOutcome outcome)
{
    switch (outcome) {
    case FirmwareOutcome::Updated: return "updated";
    case FirmwareOutcome::Refused: return "refused";
    case FirmwareOutcome::Interrupted: return "interrupted";
    case FirmwareOutcome::Reverted: return "reverted";
    case FirmwareOutcome::Failed: return "failed";
    }
    // Reached only for a value outside the enumerators. With no default in the switch, compilers
    // can warn when a new outcome is not named.
    return "failed";
}

} // namespace vyrn::ops
