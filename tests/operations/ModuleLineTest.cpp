// SPDX-License-Identifier: Apache-2.0
// The module's line speed and its restart (protocol version 4), over a real pseudo-terminal.
#include "config/ModuleParameters.h"
#include "operations/ApplyAndVerify.h"
#include "operations/ModuleLine.h"
#include "tests/device/SimulatorFixture.h"

using namespace vyrn::device::protocol;
using namespace vyrn::ops;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;

namespace {

// The protocol can be lowered to 3, a version that knows neither the line speed parameter nor the
// restart command, to test how both are refused.
SimulatorOptions quietModule(std::uint16_t protocol = kProtocolVersion)
{
    SimulatorOptions o;
    o.frameMs = 0;
    o.identity.protocolVersion = protocol;
    return o;
}

} // namespace

using ModuleLineTest = SimulatorFixture;

TEST_F(ModuleLineTest, ANewLineSpeedIsTakenAtTheEndOfConfigurationModeAndKeptAfterPowerUp)
{
    startSimulator(quietModule());
    const std::string port = simulator().devicePath();
    ModuleConnection connection;
    ASSERT_TRUE(connection.open(port)) << connection.error().message;
    const LineSpeedResult before = readLineSpeed(connection.handle());
    ASSERT_TRUE(before.ok) << before.error.message;
    EXPECT_EQ(before.speed, 256000);

    // Takes the connection and the port's path, not just a handle, because the port has to be
    // opened again at the new speed before the module can be understood.
    const LineSpeedResult changed = changeLineSpeed(connection, port, 115200);
    ASSERT_TRUE(changed.ok) << changed.error.message;
    EXPECT_TRUE(changed.changed);
    EXPECT_EQ(simulator().values().LINE_SPEED, 115200);
    EXPECT_EQ(simulator().lineSpeed(), 115200); // reopened there, and answered
    EXPECT_EQ(readLineSpeed(connection.handle()).speed, 115200);
    // An apply leaves it as it is.
    EXPECT_TRUE(applyAndVerify(vyrn::config::defaultDeviceSettings(), connection.handle(), ApplyChecks{true}).succeeded());
    EXPECT_EQ(simulator().values().LINE_SPEED, 115200);
    connection.close();

    simulator().powerCycle();
    // The port itself opens, but a module that kept 115200 cannot answer at 256000. NoAnswer is
    // thus the proof that the speed outlived the power cycle.
    EXPECT_FALSE(connection.open(port, 256000));
    EXPECT_EQ(connection.error().code, RadarDeviceErrorCode::NoAnswer);
    // Tries the speeds in turn and returns the one that got an answer. The second list lacks
    // 115200, so it runs out and gives no value.
    EXPECT_EQ(openAtFirstSpeed(connection, port, everyLineSpeed()), std::optional<std::int32_t>(115200));
    EXPECT_EQ(openAtFirstSpeed(connection, port, {256000, 9600}), std::nullopt);
}

TEST_F(ModuleLineTest, ASpeedTheModuleDoesNotTakeChangesNothing)
{
    // Two different refusals: version 4 knows the parameter but not the value 100000, while
    // version 3 does not know the parameter at all, even for a valid speed.
    struct Case
    {
        std::uint16_t protocol;
        std::int32_t speed;
        int status;
    };
    for (const Case c : {Case{4, 100000, STATUS_OUT_OF_RANGE}, Case{3, 115200, STATUS_UNKNOWN_PARAMETER}}) {
        SCOPED_TRACE(c.protocol);
        startSimulator(quietModule(c.protocol));
        ModuleConnection connection;
        ASSERT_TRUE(connection.open(simulator().devicePath()));
        const LineSpeedResult r = changeLineSpeed(connection, simulator().devicePath(), c.speed);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.changed);
        EXPECT_EQ(r.error.code, RadarDeviceErrorCode::Refused);
        EXPECT_EQ(r.error.moduleStatus, c.status);
        // A refused write must not leave the module in configuration mode, and the old speed must
        // still work, as the reopening at 256000 confirms.
        EXPECT_FALSE(simulator().inConfigMode());
        EXPECT_EQ(simulator().values().LINE_SPEED, 256000);
        EXPECT_TRUE(connection.open(simulator().devicePath(), 256000));
    }
}

TEST_F(ModuleLineTest, ARestartedModuleIsSilentForItsRestartTimeThenAsAfterPowerUp)
{
    SimulatorOptions o = quietModule();
    o.frameMs = 10;
    o.restartMs = 300;
    startSimulator(o);
    ModuleConnection connection;
    ASSERT_TRUE(connection.open(simulator().devicePath()));
    // Puts the module into a state it does not power up with. Finding basic mode again afterwards
    // then shows a real restart and not just a pause.
    ASSERT_TRUE(Kelto_Interface_RadarDevice_SetReportMode(connection.handle(), REPORT_MODE_ENGINEERING, 150));
    // The baseline for the check below: one further identification could be the answered one
    // alone, so at least two more are needed to show a request during the silence.
    const int identifiesBefore = simulator().requestsReceived(CMD_IDENTIFY);

    const RestartResult r = restartModule(connection);
    ASSERT_TRUE(r.ok) << r.error.message;
    EXPECT_TRUE(r.answered);
    EXPECT_GE(r.away.count(), 250);                                              // the silence is the behaviour; the polls are 100 ms apart
    EXPECT_GT(simulator().requestsReceived(CMD_IDENTIFY), identifiesBefore + 1); // asked while silent
    EXPECT_EQ(simulator().reportMode(), REPORT_MODE_BASIC);
    EXPECT_FALSE(simulator().inConfigMode());
    EXPECT_EQ(simulator().values(), vyrn::config::defaultDeviceSettings());
    RadarModuleIdentity identity;
    // Uses the connection as restartModule() left it, without opening it again here.
    ASSERT_TRUE(Kelto_Interface_RadarDevice_GetIdentity(connection.handle(), &identity));
    EXPECT_EQ(identity.protocolVersion, 4);

    startSimulator(quietModule(3));
    ASSERT_TRUE(connection.open(simulator().devicePath()));
    // Version 3 has no restart command, so the refusal must come back with the module's status
    // instead of a wait for a silence that never starts.
    const RestartResult older = restartModule(connection);
    EXPECT_FALSE(older.ok);
    EXPECT_EQ(older.error.moduleStatus, STATUS_UNKNOWN_COMMAND);
}
