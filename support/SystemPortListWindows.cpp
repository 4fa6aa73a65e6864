// SPDX-License-Identifier: Apache-2.0
#include "support/SerialPortNames.h"

#include "support/ComPortNumber.h"

#include <QString>

std::vector<std::wstring> ListSystemPorts()
{
    std::vector<std::wstring> names;
    // QString reads the narrow name as UTF-8, so it widens the same way whatever the system's code
    // page.
    for (const std::string& name : vyrn::support::comPortNames())
        names.push_back(QString::fromStdString(name).toStdWString());
    return names;
}
