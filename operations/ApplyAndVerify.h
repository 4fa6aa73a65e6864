// SPDX-License-Identifier: Apache-2.0
// Applying values to a module and verifying them: the one operation the window, vyrnctl, the
// line and the station run, and the one account of what it left on the module, which each of
// them only puts into words.
#pragma once

#include "config/RadarConfig.h"
#include "device/RadarDevice.h"
#include "operations/ApplyConfiguration.h"
#include "operations/ReadBack.h"

#include <atomic>
#include <optional>
#include <vector>

namespace vyrn::files {
class AppConfigDocument;
}

namespace vyrn::ops {

// What the module holds once the apply is over.
enum class ApplyState {
    Verified,       // every value is in effect and reads back as written
    Applied,        // every value was taken; not read back (none was asked for), or read back
                    // after taking it and found to differ (`stop` says which)
    NothingChanged, // the writes were discarded before taking effect: the module keeps its
                    // configuration from before, complete
    OldOrNew,       // everything was staged but taking it was not confirmed: the module holds
                    // its configuration from before or the new one, complete, never a mix
    Partial,        // the module takes each write at once: those in `written` took effect,
                    // the others did not
    Unknown,        // the module takes each write at once and the answer to the one in
                    // `unknown` never came: those in `written` took effect, that one may
                    // have, the others did not
    NotConnected,   // no module: nothing was sent
};

// Where the apply stopped short, when it did.
enum class ApplyStop {
    None,
    WriteFailed,     // the write in `refused` was refused or never sent, or the one in `unknown`
                     // went unanswered (`error` says which)
    StagingFailed,   // the line failed while the writes were staged, before any was refused
    LeavingFailed,   // every write went through, but leaving configuration mode did not
    ReadBackDiffers, // `verify` names the write that reads back otherwise, and what it read
    ReadBackFailed,  // `verify` names the write that could not be read, when there was one
};

// A module whose answers contradict the protocol version it announced: it said it takes
// batches, then answered one "unknown command" (and was written one value at a time).
struct VersionContradiction
{
    std::uint16_t claimedVersion = 0;
    std::uint16_t refusedCommand = 0; // CMD_SET_PARAMS or CMD_GET_PARAMS
};

struct ApplyOutcome
{
    ApplyState state = ApplyState::NotConnected;
    ApplyStop stop = ApplyStop::None;
    std::vector<ParameterWrite> written;   // in order: in effect (OldOrNew: staged, taken or not)
    std::optional<ParameterWrite> refused; // the write that ended the sequence without taking
                                           // effect: refused, or never sent (WriteFailed)
    std::vector<ParameterWrite> unknown;   // sent, their answer never came: they may have taken
                                           // effect (Unknown)
    std::optional<VerifyResult> verify;    // none when not asked for or not reached
    RadarDeviceError error;                // the device library's cause, when it stopped short
    bool configSaved = false;              // appConfig.xml was written (when a record was stored)
    bool configModeLeft = true;            // false when discarding staged writes was not confirmed:
                                           // the module may stay in configuration mode until it
                                           // is powered again
    bool staged = false;                   // the writes went in batches, staged until the end
    std::optional<VersionContradiction> contradiction;

    bool succeeded() const
    {
        return stop == ApplyStop::None && (state == ApplyState::Verified || state == ApplyState::Applied);
    }
};

struct ApplyChecks
{
    bool verify = false; // read every write back; on a module that stages its writes, before
                         // they are taken, so a value that differs leaves the module as it was
    // When it turns true (from any thread), the apply ends within a second: the request in
    // progress stops waiting, staged writes are discarded (ABORT_CONFIG) and a module that
    // takes each write at once leaves configuration mode (EXIT_CONFIG); error Interrupted.
    const std::atomic<bool>* stop = nullptr;
};

// Writes `settings` inside one configuration mode of a connected module and, when asked, reads
// them back. On a module that takes batches it is one configuration mode (ENTER, two SET_PARAMS,
// with verify two GET_PARAMS, EXIT), and any failure before the end, a read-back that differs
// included, discards the writes (NothingChanged). Elsewhere the writes take effect one by one,
// and the read-back is a configuration mode of its own after them. Touches no file.
ApplyOutcome applyAndVerify(const config::DeviceSettings& settings, RadarDeviceHandle handle, ApplyChecks checks,
                            const ApplyObserver& applyObserver = {}, const VerifyObserver& verifyObserver = {});

// Stores `config` in `storeIn` first (appConfig.xml; configSaved tells whether it was written),
// whether or not a module answers, then applies its values as above.
ApplyOutcome applyAndVerify(const config::RadarConfig& config, files::AppConfigDocument& storeIn,
                            RadarDeviceHandle handle, ApplyChecks checks, const ApplyObserver& applyObserver = {},
                            const VerifyObserver& verifyObserver = {});

} // namespace vyrn::ops
