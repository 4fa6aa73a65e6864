// SPDX-License-Identifier: Apache-2.0
#include "operations/ModuleConnection.h"
#include "tests/operations/SimulatedModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using vyrn::ops::ModuleConnection;

namespace {

// Gives a simulated module a serial number of its own, by which a test can tell which module a
// connection is really talking to.
SimulatedModuleOptions withSerial(std::uint32_t serialNumber)
{
    SimulatedModuleOptions o;
    o.serialNumber = serialNumber;
    return o;
}

// Whether another program could take the port now.
bool portIsFree(const std::string& port)
{
    ModuleConnection other;
    return other.open(port);
}

} // namespace

TEST(ModuleConnection, OpensHoldsTheIdentityAndClosesOnDestruction)
{
    auto module = startedSimulator(withSerial(4242));
    {
        // The inner block is the point of the test: the connection is never closed by hand, so the
        // port can only become free through its destructor at the closing brace.
        ModuleConnection connection;
        EXPECT_FALSE(connection.identity());
        ASSERT_TRUE(connection.open(module->devicePath())) << connection.error().message;
        EXPECT_TRUE(connection.isConnected());
        ASSERT_TRUE(connection.identity());
        EXPECT_EQ(connection.identity()->protocolVersion, 4u);
        EXPECT_EQ(connection.identity()->serialNumber, 4242u);
        // A healthy module answers the first attempt.
        EXPECT_EQ(connection.retries(), 0);

        // The port is held exclusively. A second connection has to fail with InUse, which tells
        // the user something else than a missing or a silent module.
        ModuleConnection other;
        EXPECT_FALSE(other.open(module->devicePath()));
        EXPECT_EQ(other.error().code, RadarDeviceErrorCode::InUse) << other.error().message;
    }
    EXPECT_TRUE(portIsFree(module->devicePath()));
}

TEST(ModuleConnection, CloseForgetsTheModuleAndTheConnectionOpensAgain)
{
    auto module = startedSimulator(withSerial(7));
    ModuleConnection connection;
    ASSERT_TRUE(connection.open(module->devicePath())) << connection.error().message;
    // Both the port and the identity have to go. A kept identity would describe a module that is
    // no longer connected.
    connection.close();
    EXPECT_FALSE(connection.isConnected());
    EXPECT_FALSE(connection.identity());
    EXPECT_TRUE(portIsFree(module->devicePath()));

    // The same object is used again on purpose: close() must leave it as ready to open as a new
    // one.
    ASSERT_TRUE(connection.open(module->devicePath())) << connection.error().message;
    ASSERT_TRUE(connection.identity());
    EXPECT_EQ(connection.identity()->serialNumber, 7u);
}

TEST(ModuleConnection, AFailedOpenGivesTheDeviceLibrarysCause)
{
    // The lambda is called on the spot, only to set one option within the expression. This
    // module's port can be opened, but no request gets an answer, which separates NoAnswer from
    // NoSuchDevice.
    auto silent = startedSimulator([] {
        SimulatedModuleOptions o;
        o.silent = true;
        return o;
    }());
    auto module = startedSimulator();
    // Holds the attempt as a function, since the cases differ in the method they call and in its
    // arguments, not just in a path.
    struct Case
    {
        const char* name;
        std::function<bool(ModuleConnection&)> open;
        RadarDeviceErrorCode code;
    };
    const std::vector<Case> cases = {
        {"no port selected", [](ModuleConnection& c) { return c.openNumber(ModuleConnection::kNoPortNumber); },
         RadarDeviceErrorCode::InvalidArgument},
        {"no such port", [](ModuleConnection& c) { return c.open("/dev/vyrn-no-such-port"); },
         RadarDeviceErrorCode::NoSuchDevice},
        {"nothing answers", [&](ModuleConnection& c) { return c.open(silent->devicePath()); },
         RadarDeviceErrorCode::NoAnswer},
        {"no speed", [&](ModuleConnection& c) { return c.open(module->devicePath(), 0); },
         RadarDeviceErrorCode::InvalidArgument},
    };
    for (const Case& c : cases) {
        // A new connection for each case, so that no error or identity of an earlier one can make
        // a check pass.
        ModuleConnection connection;
        EXPECT_FALSE(c.open(connection)) << c.name;
        EXPECT_EQ(connection.error().code, c.code) << c.name << ": " << connection.error().message;
        EXPECT_FALSE(connection.error().message.empty()) << c.name;
        EXPECT_FALSE(connection.isConnected()) << c.name;
        EXPECT_FALSE(connection.identity()) << c.name;
    }
    EXPECT_TRUE(portIsFree(module->devicePath())); // the refused speed left nothing open
}

TEST(ModuleConnection, AFailedOpenAfterASuccessfulOneClosesTheFirstPort)
{
    auto module = startedSimulator(withSerial(11));
    ModuleConnection connection;
    ASSERT_TRUE(connection.open(module->devicePath())) << connection.error().message;
    // The failed attempt must not fall back to the first module. A caller that ignored the result
    // would otherwise go on talking to a device it meant to leave.
    EXPECT_FALSE(connection.open("/dev/vyrn-no-such-port"));
    EXPECT_FALSE(connection.identity());
    EXPECT_TRUE(portIsFree(module->devicePath()));
}

// Moving hands the open port over; the port the target held is closed.
TEST(ModuleConnection, MovingHandsThePortOver)
{
    // Serial numbers 1 and 2 show after each move whose port and identity the target holds.
    auto first = startedSimulator(withSerial(1));
    auto second = startedSimulator(withSerial(2));
    ModuleConnection a;
    ASSERT_TRUE(a.open(first->devicePath())) << a.error().message;
    ModuleConnection moved(std::move(a));
    // NOLINTBEGIN(bugprone-use-after-move): what a moved-from connection holds is the test
    EXPECT_FALSE(a.isConnected()); // left closed: nothing of the port stays behind
    EXPECT_FALSE(a.identity());
    // NOLINTEND(bugprone-use-after-move)
    EXPECT_TRUE(moved.isConnected());
    ASSERT_TRUE(moved.identity());
    EXPECT_EQ(moved.identity()->serialNumber, 1u);

    ModuleConnection b;
    ASSERT_TRUE(b.open(second->devicePath())) << b.error().message;
    // Move assignment has two duties: close the port the target held, then take over the other. If
    // the first were missed, module 1 would stay locked with no object left to release it.
    moved = std::move(b);
    EXPECT_TRUE(portIsFree(first->devicePath()));
    // The counterpart of the line above: the port taken over is still held, so another open has to
    // be refused.
    EXPECT_FALSE(portIsFree(second->devicePath()));
    ASSERT_TRUE(moved.identity());
    EXPECT_EQ(moved.identity()->serialNumber, 2u);
}

TEST(ModuleConnection, ATraceSetBeforeOpeningSeesTheModuleIdentify)
{
    auto module = startedSimulator();
    // Declared before the connection, so it is destroyed after it. The trace writes into this
    // vector by reference, and the connection may call it for as long as it lives.
    std::vector<RadarTraceDirection> seen;
    ModuleConnection connection;
    connection.setTrace([&](RadarTraceDirection direction, const std::uint8_t*, std::size_t) { seen.push_back(direction); });
    ASSERT_TRUE(connection.open(module->devicePath())) << connection.error().message;
    // Exactly one request and one answer: opening identifies the module with a single exchange,
    // and the trace misses neither direction.
    EXPECT_EQ(seen, (std::vector<RadarTraceDirection>{RadarTraceDirection::Sent, RadarTraceDirection::Received}));
}
