// vyrnctl's exit statuses: one per cause a script may want to tell apart.
#pragma once

#include "device/DeviceError.h"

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
};

ExitCode exitCodeFor(RadarDeviceErrorCode code);
