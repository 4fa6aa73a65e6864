// SPDX-License-Identifier: Apache-2.0
// Writing values to the module: the plan of writes and the sequence that sends them, the
// lower-level piece under applyAndVerify.
#pragma once

#include "config/RadarConfig.h"
#include "device/RadarDevice.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vyrn::ops {

struct ParameterWrite
{
    std::uint16_t id = 0;
    std::uint32_t value = 0;
    bool operator==(const ParameterWrite&) const = default;
};

enum class WriteOutcome {
    Succeeded,
    Failed,
    NotConnected
};

// What a failed sequence of writes left on the module (applyAndVerify tells it to callers as
// its ApplyState).
enum class WriteFailure {
    None,           // it succeeded, or nothing was sent
    Partial,        // the module takes each write at once (protocol 1 and 2): those in
                    // `written` took effect, the others did not
    NothingChanged, // the staged writes were discarded before taking effect: the module keeps
                    // its configuration from before, complete
    OldOrNew,       // everything was staged but taking it was not confirmed: the module holds
                    // its configuration from before or the new one, complete, never a mix
    Unknown,        // the module takes each write at once and the answer to one in `unknown`
                    // never came: those in `written` took effect, that one may have, the
                    // others did not
};


struct WriteResult
{
    WriteOutcome outcome = WriteOutcome::NotConnected;
    std::vector<ParameterWrite> written;   // the module took these, in order (OldOrNew: staged
                                           // them, taken or not)
    std::optional<ParameterWrite> refused; // the write that ended the sequence without taking
                                           // effect: the module refused it, or it never
                                           // reached the module; none when every write went
                                           // through but the module did not confirm leaving
                                           // configuration mode (error ConfigModeNotLeft) or went
                                           // away first
    std::vector<ParameterWrite> unknown;   // sent, but their answer never came (Unknown)
    RadarDeviceError error;                // the device library's cause of that failure
    WriteFailure failure = WriteFailure::None;
    bool configModeLeft = true;   // false when leaving configuration mode after a
                                  // failure (discarding the staged writes, or after
                                  // single writes) was not confirmed: the module may
                                  // stay there until it is powered again
    bool staged = false;          // the writes went in batches, staged until the end
    bool leavingFailed = false;   // every write went through; leaving did not
    bool checkedByModule = false; // taken by COMMIT_CONFIG: the module found its staged copy to
                                  // be the configuration planned (its CRC-32), or took nothing
};

// Sees each write as it completes; `accepted` is false for the one that ends the sequence.
using ApplyObserver = std::function<void(const ParameterWrite& write, bool accepted)>;

// The writes for `settings` in the table's order, every index of every apply row: range
// index (left out when negative), delay (likewise), then one packed threshold per gate.
std::vector<ParameterWrite> planParameterWrites(const config::DeviceSettings& settings);

// Writes `settings` inside one configuration mode of a connected module, stopping at the first
// write the module refuses or leaves unanswered. A failure before any write took effect is
// NothingChanged. Leaving the configuration mode is part of it: a module that does not
// confirm it, or is gone by then, makes it fail as well. Touches no file.
// A module that takes batches (protocol 3) gets two SET_PARAMS and takes them together when
// the configuration mode ends; any failure before that discards them (ABORT_CONFIG), so the result
// is Succeeded or one of NothingChanged and OldOrNew. A version-4 module gets all of it in one
// exchange (ENTER_CONFIG, the two SET_PARAMS, COMMIT_CONFIG with the CRC-32 of `settings`) and
// takes the staged copy only when it is that configuration (checkedByModule); a beforeTaking
// check is not asked there. Others get the eighteen single writes.
WriteResult writeModuleValues(const config::DeviceSettings& settings, RadarDeviceHandle handle,
                              const ApplyObserver& observer = {});

// Asked on a batch module once every write is staged, before the module takes them: false
// discards them (the apply fails with NothingChanged, its error left to the check to tell).
using StagedCheck = std::function<bool()>;
WriteResult writeModuleValues(const config::DeviceSettings& settings, RadarDeviceHandle handle,
                              const ApplyObserver& observer, const StagedCheck& beforeTaking);

} // namespace vyrn::ops
