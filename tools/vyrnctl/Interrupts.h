// SPDX-License-Identifier: Apache-2.0
// Ctrl-C while a module is in command mode: finish first, so no module is left there.
#pragma once

#include <functional>
#include <string>

namespace vyrn::ctl {

// While one lives, a first SIGINT or SIGTERM only marks the program interrupted and has
// `say` tell the user so: the module calls in progress finish and leave command mode. A
// second one ends the program at once.
class FinishBeforeInterrupting
{
public:
    using Say = std::function<void(const std::string& notice)>;
    // By default the notice goes to standard error; a display that redraws itself there
    // passes its own way of printing.
    explicit FinishBeforeInterrupting(Say say = {});
    ~FinishBeforeInterrupting();
    FinishBeforeInterrupting(const FinishBeforeInterrupting&) = delete;
    FinishBeforeInterrupting& operator=(const FinishBeforeInterrupting&) = delete;

    bool interrupted() const;
};

} // namespace vyrn::ctl
