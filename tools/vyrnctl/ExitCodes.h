// SPDX-License-Identifier: Apache-2.0
// vyrnctl's exit statuses: one per cause a script may want to tell apart.
#pragma once

#include "device/DeviceError.h"

#include <string>
#include <vector>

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
    EXIT_OUTPUT_FAILED = 11,  // the command did its work, but standard output took not all of it
    EXIT_BAD_SETTINGS = 12,   // the Setting.xml given cannot be read or holds a value the module refuses
    EXIT_FIELD_NOT_EMPTY = 13,  // calibrate: somebody was in the field while measuring; nothing stored
    EXIT_STILL_IN_CONFIG = 14,  // the module did not confirm leaving configuration mode
};

ExitCode exitCodeFor(RadarDeviceErrorCode code);

// Says `message` on standard error as vyrnctl's and gives `code` back to return.
int fail(int code, const std::string& message);

// The status of several modules: 0 when every one succeeded, else the most severe of
// theirs. A module that may hold wrong values or not detect outranks one that was never
// written: 8, 14, 7, 10, 1, 6, 5, 4, 3, then anything else.
int mostSevere(const std::vector<int>& statuses);
