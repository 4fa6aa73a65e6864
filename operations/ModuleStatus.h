// SPDX-License-Identifier: Apache-2.0
// A module's result for a person and for a script: its exit status (one per cause a script
// may want to tell apart, as vyrnctl exits with it and the station logs it) and its words.
#pragma once

#include "device/DeviceError.h"
#include "operations/LineApply.h"

#include <string>

namespace vyrn::ops {

enum ExitCode {
    EXIT_OK = 0,
    EXIT_FAILURE_OTHER = 1,
    EXIT_USAGE = 2,
    EXIT_NO_SUCH_PORT = 3,
    EXIT_NO_PERMISSION = 4,
    EXIT_PORT_IN_USE = 5,
    EXIT_NO_ANSWER = 6,
    EXIT_WRITE_REFUSED = 7,
    EXIT_VERIFY_MISMATCH = 8,
    EXIT_FILE_NOT_WRITTEN = 9,
    EXIT_PORT_FAILED = 10,
    EXIT_OUTPUT_FAILED = 11,        // the command did its work, but standard output took not all of it
    EXIT_BAD_SETTINGS = 12,         // the Setting.xml given cannot be read or holds a value the module refuses
    EXIT_FIELD_NOT_EMPTY = 13,      // calibrate: somebody was in the field while measuring; nothing stored
    EXIT_STILL_IN_CONFIG = 14,      // the module did not confirm leaving configuration mode
    EXIT_FIRMWARE_REFUSED = 15,     // the image is malformed, or does not fit the module, or the module refused it
    EXIT_FIRMWARE_INTERRUPTED = 16, // the transfer stopped; the module runs its old firmware, an update again resumes
    EXIT_FIRMWARE_REVERTED = 17,    // the new firmware started but was not confirmed: the old one runs
    EXIT_INTERRUPTED = 130,         // a second interrupt ended the apply (128 + SIGINT, as a shell says)
};

ExitCode exitCodeFor(RadarDeviceErrorCode code);

// "parameter 4 = 0x03E80002 (gate 2, threshold 1000)"
std::string describeWrite(const ParameterWrite& write);
// What a failed apply left on the module, for a script: "nothing_changed", "partial",
// "old_or_new", "unknown"; null for the states that need no word (every value taken, nothing
// sent).
const char* failureName(ApplyState state);
// The words that follow a failed apply's cause: "; nothing was changed on the module", ...;
// empty for the states above. A Partial apply tells the writes it left in effect only when
// one of them failed: else only leaving configuration mode did.
std::string failureNote(const ApplyOutcome& outcome);
// "module claims version 3 but refused SET_PARAMS"
std::string contradictionText(const VersionContradiction& contradiction);
// The exit status of one module's result.
int moduleStatus(const ModuleResult& result);
// What happened, in a few words: the writes, or why it failed.
std::string resultCause(const ModuleResult& result);
// "PASS /dev/ttyUSB0: 18 writes, verified (412 ms)" or "FAIL ...: cause (exit 7, 120 ms)"
std::string resultLine(const ModuleResult& result);

} // namespace vyrn::ops
