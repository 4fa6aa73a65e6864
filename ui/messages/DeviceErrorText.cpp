// SPDX-License-Identifier: Apache-2.0
#include "ui/messages/DeviceErrorText.h"

#include "device/PortAccess.h"
#include "device/Protocol.h"

#include <QCoreApplication>
#include <cstring>

namespace vyrn::ui {

namespace {

// Turns a device error into a sentence in the interface language. The public function switches on
// the error's code and looks each wording up in the "DeviceError" translation context through this
// helper; the port and the speed, which the error itself is not asked for, come from the caller. A
// code that no case catches falls through to the library's own message. The texts carry numbered
// placeholders, so a translation may change their order.
QString tr(const char* source)
{
    return QCoreApplication::translate("DeviceError", source);
}

} // namespace

QString deviceErrorText(const RadarDeviceError& error, const QString& port, int speed)
{
    switch (error.code) {
    case RadarDeviceErrorCode::None:
        return {};
    case RadarDeviceErrorCode::InvalidArgument:
        // The port is looked at before the speed: with no port and a speed of 0 the user is told
        // of the port. With a port and a speed such as 9600, neither test holds and the general
        // wording remains.
        if (port.isEmpty())
            return tr("No serial port selected");
        if (speed <= 0)
            return tr("The speed must be a positive number of bits per second");
        return tr("The serial settings are not supported");
    case RadarDeviceErrorCode::NoSuchDevice:
        return tr("No such serial port: %1").arg(port);
    case RadarDeviceErrorCode::NotSerialPort:
        return tr("%1 is not a serial port").arg(port);
    case RadarDeviceErrorCode::PermissionDenied: {
        // An empty group means that joining one would not help, so the text sends the user to the
        // administrator and gives no command.
        const std::string group = device::serial::owningGroup(port.toStdString());
        if (group.empty())
            return tr("No permission to open %1: only root may open it, so the administrator must grant access").arg(port);
        // The command on a line of its own, whole, to be copied.
        return tr("No permission to open %1: it belongs to the group '%2'. Join the group with:\n%3\n"
                  "then log out and in again: the membership counts from a new login")
            .arg(port, QString::fromStdString(group), QString::fromStdString(device::serial::joinGroupCommand(group)));
    }
    case RadarDeviceErrorCode::InUse:
        return tr("%1 is in use by another program").arg(port);
    case RadarDeviceErrorCode::SpeedRejected:
        return tr("%1 does not take the speed %2 bit/s").arg(port).arg(speed);
    case RadarDeviceErrorCode::NoAnswer:
        return tr("The module does not answer on %1").arg(port);
    case RadarDeviceErrorCode::Refused:
        if (error.moduleStatus == vyrn::device::protocol::STATUS_CONFIG_DIFFERS)
            return tr("The module's staged configuration differed: it took nothing");
        return tr("The module refused the request (status %1)").arg(error.moduleStatus);
    case RadarDeviceErrorCode::NotConnected:
        return tr("Not connected to the module");
    case RadarDeviceErrorCode::DeviceGone:
        return tr("The serial port %1 is gone (unplugged?)").arg(port);
    case RadarDeviceErrorCode::IoError:
        // A system error of 0 carries no cause, so strerror is not asked. Its text comes in the
        // locale's 8-bit encoding, hence fromLocal8Bit.
        if (error.systemError != 0)
            return tr("The serial port %1 failed: %2").arg(port, QString::fromLocal8Bit(std::strerror(error.systemError)));
        return tr("The serial port %1 failed").arg(port);
    case RadarDeviceErrorCode::ConfigModeNotLeft:
        return tr("The module did not leave configuration mode; power it again");
    case RadarDeviceErrorCode::Interrupted:
        return tr("Interrupted");
    }
    return QString::fromStdString(error.message);
}

} // namespace vyrn::ui
