// SPDX-License-Identifier: Apache-2.0
// The quit signal's handler leaves errno as the interrupted code had it.
#include "app/QuitOnSignal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

using vyrn::app::QuitOnSignal;

TEST(QuitOnSignal, TheHandlerKeepsErrnoEvenWhenItsPipeIsFull)
{
    QuitOnSignal quit;
    // Without an event loop nothing drains the pipe: after 64 KiB its writes fail.
    int changed = 0;
    for (int i = 0; i < 70000; ++i) {
        errno = EDOM;
        std::raise(SIGTERM);
        if (errno != EDOM)
            ++changed;
    }
    EXPECT_EQ(changed, 0);
}
