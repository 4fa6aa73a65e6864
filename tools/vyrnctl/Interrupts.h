// SPDX-License-Identifier: Apache-2.0
// Ctrl-C while a module is in configuration mode: finish first, so no module is left there.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace vyrn::ctl {

// While one lives, a first SIGINT or SIGTERM only marks the program interrupted and has
// `say` tell the user so: the module calls in progress finish and leave configuration mode. A
// second one ends the program at once, or, for an owner that can end its modules itself
// (StopsNow), sets `stopNow` and is told as well; a third then ends the program.
class FinishBeforeInterrupting
{
public:
    using Say = std::function<void(const std::string& notice)>;
    enum class Second {
        EndsProgram,
        StopsNow
    };
    // By default the notice goes to standard error; a display that redraws itself there
    // passes its own way of printing.
    explicit FinishBeforeInterrupting(Say say = {}, Second second = Second::EndsProgram);
    ~FinishBeforeInterrupting();
    FinishBeforeInterrupting(const FinishBeforeInterrupting&) = delete;
    FinishBeforeInterrupting& operator=(const FinishBeforeInterrupting&) = delete;

    bool interrupted() const;
    // Turns true at the second interrupt (StopsNow only): end the modules in progress now.
    const std::atomic<bool>* stopNow() const;
};

} // namespace vyrn::ctl
