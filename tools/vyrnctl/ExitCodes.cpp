#include "tools/vyrnctl/ExitCodes.h"

ExitCode exitCodeFor(RadarDeviceErrorCode code)
{
    switch (code) {
    case RadarDeviceErrorCode::None: return EXIT_OK;
    case RadarDeviceErrorCode::NoSuchDevice:
    case RadarDeviceErrorCode::NotSerialPort: return EXIT_NO_SUCH_PORT;
    case RadarDeviceErrorCode::PermissionDenied: return EXIT_NO_PERMISSION;
    case RadarDeviceErrorCode::InUse: return EXIT_PORT_IN_USE;
    case RadarDeviceErrorCode::NoAnswer: return EXIT_NO_ANSWER;
    case RadarDeviceErrorCode::Refused: return EXIT_WRITE_REFUSED;
    case RadarDeviceErrorCode::InvalidArgument: return EXIT_USAGE;
    case RadarDeviceErrorCode::SpeedRejected:
    case RadarDeviceErrorCode::NotConnected:
    case RadarDeviceErrorCode::DeviceGone:
    case RadarDeviceErrorCode::IoError: return EXIT_PORT_FAILED;
    }
    return EXIT_FAILURE_OTHER;
}
