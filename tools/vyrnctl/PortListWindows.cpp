// SPDX-License-Identifier: Apache-2.0
// `vyrnctl ports` on Windows: the common library's list of COM ports.
#include "tools/vyrnctl/Commands.h"

#include "support/ComPortNumber.h"

#include <cstdio>

namespace vyrn::ctl {

using ops::PortSource;
using support::comPortNames;

PortSource::NameList systemPortLister()
{
    return comPortNames;
}

int runPorts()
{
    for (const std::string& name : comPortNames())
        std::printf("%s\n", name.c_str());
    return 0;
}

} // namespace vyrn::ctl
