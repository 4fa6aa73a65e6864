// SPDX-License-Identifier: Apache-2.0
// `vyrnctl ports` in a build without Qt, where the common library has no port list.
#include "tools/vyrnctl/Commands.h"

#include "tools/vyrnctl/ExitCodes.h"

#include <cstdio>

namespace vyrn::ctl {

using ops::EXIT_FAILURE_OTHER;
using ops::PortSource;

int runPorts()
{
    std::fprintf(stderr, "vyrnctl: listing the ports needs the build with Qt\n");
    return EXIT_FAILURE_OTHER;
}

PortSource::NameList systemPortLister()
{
    return {};
}

} // namespace vyrn::ctl
