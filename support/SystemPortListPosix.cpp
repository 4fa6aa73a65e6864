// SPDX-License-Identifier: Apache-2.0
#include "support/SerialPortNames.h"

#include <QSerialPortInfo>

std::vector<std::wstring> ListSystemPorts()
{
    std::vector<std::wstring> names;
    // portName is the bare name, such as ttyUSB0, without the /dev/ folder in front.
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        names.push_back(port.portName().toStdWString());
    return names;
}
