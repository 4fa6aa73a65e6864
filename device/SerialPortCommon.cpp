// SPDX-License-Identifier: Apache-2.0
#include "device/SerialPortCommon.h"

#include "device/PortAccess.h"
#include "device/SerialPort.h"

#include <cerrno>
#include <cstring>

namespace vyrn::device::serial {

// Builds the RadarDeviceError values the port code returns: openError sorts errno values into
// user-facing causes, and makeError packs code, system error and message.
RadarDeviceError makeError(RadarDeviceErrorCode code, int err, std::string message)
{
    RadarDeviceError e;
    e.code = code;
    e.systemError = err;
    e.message = std::move(message);
    return e;
}

RadarDeviceError openError(int err, const std::string& path)
{
    switch (err) {
    case ENOENT:
    // A device node can exist with no device behind it; that counts as missing too.
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return makeError(RadarDeviceErrorCode::NoSuchDevice, err, "no such serial port: " + path);
    case EACCES:
    case EPERM:
        return makeError(RadarDeviceErrorCode::PermissionDenied, err, permissionAdvice(path));
    case EBUSY:
    case EWOULDBLOCK:
        return makeError(RadarDeviceErrorCode::InUse, err, path + " is in use by another program");
    // SerialPort::open passes ENOTTY itself, once a path has opened but proved to be no serial
    // port.
    case ENOTTY:
    case EISDIR:
        return makeError(RadarDeviceErrorCode::NotSerialPort, err, path + " is not a serial port");
    default:
        return makeError(RadarDeviceErrorCode::IoError, err,
                         "cannot open " + path + ": " + std::strerror(err));
    }
}

} // namespace vyrn::device::serial
