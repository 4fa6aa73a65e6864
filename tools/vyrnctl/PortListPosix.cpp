// SPDX-License-Identifier: Apache-2.0
// `vyrnctl ports` through the common library's port list (the Qt build only).
#include "tools/vyrnctl/Commands.h"

#include "support/SerialPortNames.h"

#include <cstdio>

namespace vyrn::ctl {

using ops::PortSource;
using support::systemPortNames;

PortSource::NameList systemPortLister()
{
    return systemPortNames;
}

int runPorts()
{
    for (const std::string& name : systemPortNames())
        std::printf("%s\n", name.c_str());
    return 0;
}

} // namespace vyrn::ctl
