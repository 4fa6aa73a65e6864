// SPDX-License-Identifier: Apache-2.0
// A terminal or the desktop's journal has standard error here: no box.
#include "app/StopError.h"

namespace vyrn::app {

void showStopBox(const std::string&)
{
}

} // namespace vyrn::app
