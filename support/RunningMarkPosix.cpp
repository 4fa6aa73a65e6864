// SPDX-License-Identifier: Apache-2.0
// Packages replace files under a running program without harm here: nothing to mark.
#include "support/RunningMark.h"

namespace vyrn::support {

void markRunning()
{
}

std::vector<void*> closeRequests()
{
    return {};
}

struct CloseRequestWatch::State
{
};

CloseRequestWatch::CloseRequestWatch(std::function<void()>)
{
}

CloseRequestWatch::~CloseRequestWatch() = default;

} // namespace vyrn::support
