// SPDX-License-Identifier: Apache-2.0
// The port list poll (the watcher Windows uses): one signal per change of the list, none
// while it stays the same; the first poll, with nothing before it, signals once.
#include "ui/window/PortWatcher.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using vyrn::ui::PollingPortWatcher;
using vyrn::ui::PortWatcher;

TEST(PollingPortWatcher, SignalsOnceForEachChangeOfTheList)
{
    std::vector<std::string> ports = {"COM1"};
    int asked = 0;
    PollingPortWatcher watcher([&] { ++asked; return ports; }, 5);
    EXPECT_EQ(asked, 0) << "the window is not held up by a list at construction";
    QSignalSpy changed(&watcher, &PortWatcher::portsChanged);
    // Several polls of the same list: nothing to tell after the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked >= 4; }, 5000));
    EXPECT_EQ(changed.count(), 1);

    ports.emplace_back("COM7"); // an adapter plugged in
    ASSERT_TRUE(changed.wait(5000));
    const int afterPlug = asked;
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked >= afterPlug + 3; }, 5000));
    EXPECT_EQ(changed.count(), 2);

    ports = {"COM7"}; // another pulled
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed.count(), 3);
}
