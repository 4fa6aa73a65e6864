// SPDX-License-Identifier: Apache-2.0
// Why a device library call failed, as a value the caller can act on and show.
#pragma once

#include <string>

enum class RadarDeviceErrorCode {
    None,
    InvalidArgument,   // no port selected, a speed below 1, constants the library does not know
    NoSuchDevice,      // no device of that name
    NotSerialPort,     // the name exists but is no terminal
    PermissionDenied,  // the user is not in the group that owns the device
    InUse,             // another program holds the port
    SpeedRejected,     // the port did not take the speed
    NoAnswer,          // the module did not answer in time
    Refused,           // the module answered with a status other than OK
    NotConnected,      // the call needs an open connection
    DeviceGone,        // the port reported an error or hang-up: unplugged
    IoError,           // any other system error
    ConfigModeNotLeft, // the module did not confirm leaving configuration mode: it may
                       // stay there, neither detecting nor reporting, until powered again
    Interrupted,       // the caller asked the handle to stop (Kelto_Interface_RadarDevice_SetStop)
};

struct RadarDeviceError
{
    RadarDeviceErrorCode code = RadarDeviceErrorCode::None;
    int systemError = 0;         // errno behind it, 0 when none
    int moduleStatus = 0;        // the module's status code when Refused
    std::string message;         // one line for the user, without a final full stop
    bool requestSent = false;    // the request went out whole: the module may have acted on it,
                                 // though its answer never came
    bool answeredResend = false; // Refused: the answer was to a resend, so an earlier send, its
                                 // answer lost, may have been acted on (before a power cut)

    explicit operator bool() const { return code != RadarDeviceErrorCode::None; }
};
