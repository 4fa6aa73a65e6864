// SPDX-License-Identifier: Apache-2.0
// The bridge against a real mosquitto broker and simulated modules on pseudo-terminals:
// discovery, states, the controller's birth, commands, a module pulled out and back, a
// broker that restarts empty, and vyrnctl bridge's exits and last will.
#include "bridge/Bridge.h"
#include "tests/bridge/MosquittoBroker.h"
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <set>
#include <thread>

using namespace vyrn::bridge;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::Scene;
using vyrn::sim::SceneTarget;
using vyrn::sim::SimulatorOptions;
using vyrn::sim::TargetKind;

namespace {

// everythingOf wants exactly this many configuration topics, so an entity added to or taken from
// the bridge's discovery must change the number, or the waits run out.
constexpr std::size_t kEntities = 37; // of a version-4 module: a version 3 has no restart button

// Somebody stands 1.5 m away the whole time.
Scene occupiedRoom()
{
    Scene scene;
    // The numbers are start and end second, then start and end distance. The same distance twice
    // keeps the target still, and a million seconds, over eleven days, outlasts a test run.
    scene.targets.push_back(SceneTarget{TargetKind::Stand, 0, 1e6, 1.5, 1.5});
    return scene;
}

std::string availabilityOf(std::uint32_t serial)
{
    return "vyrn/" + std::to_string(serial) + "/availability";
}

// Searches the whole list, not just the newest message of the topic, so a value that has since
// changed still counts. Tests that wait for a value to come again clear the watcher first.
bool has(const std::vector<ReceivedMessage>& messages, const std::string& topic, const std::string& payload)
{
    return std::any_of(messages.begin(), messages.end(),
                       [&](const ReceivedMessage& m) { return m.topic == topic && m.payload == payload; });
}

std::size_t configsOf(const std::vector<ReceivedMessage>& messages, std::uint32_t serial)
{
    // A set, so a configuration published twice counts once. The slashes on both sides of the mark
    // keep serial 100 from matching the topics of 1001.
    std::set<std::string> topics;
    const std::string mark = "/vyrn_" + std::to_string(serial) + "/";
    for (const ReceivedMessage& m : messages)
        if (m.topic.starts_with("homeassistant/") && m.topic.find(mark) != std::string::npos)
            topics.insert(m.topic);
    return topics.size();
}

// Every configuration, the values' states, presence and both availabilities online.
bool everythingOf(const std::vector<ReceivedMessage>& messages, std::uint32_t serial)
{
    const std::string s = std::to_string(serial);
    // The expected values are a module's defaults with somebody in the room. It can't hold for an
    // empty scene, a version-3 module or changed settings; tests with those wait for online or for
    // single topics.
    return configsOf(messages, serial) == kEntities && has(messages, "vyrn/" + s + "/absence_delay", "5.1")
           && has(messages, "vyrn/" + s + "/threshold_15", "290") && has(messages, "vyrn/" + s + "/occupancy", "ON")
           && has(messages, availabilityOf(serial), "online") && has(messages, "vyrn/bridge/availability", "online");
}

// Each test gets its own broker, with a watcher on it from the start. A test adds simulated
// modules as links in the ports folder, runs the bridge on a second thread, and judges it by what
// reaches the watcher, by its log lines through said, and by what the simulators hold.
class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(ports);
        std::string error;
        ASSERT_TRUE(broker.start(&error)) << error;
        // Connected before a bridge runs, so the watcher gets the messages live and in order; the
        // test of what comes before "online" depends on that.
        ASSERT_TRUE(watcher.connect(broker.port()));
    }

    // Runs after a failed ASSERT too. The thread has to be joined before the members go: it uses
    // them, and destroying a joinable std::thread ends the program.
    void TearDown() override { stopBridge(); }

    ModuleSimulator& addModule(std::uint32_t serial, Scene scene = occupiedRoom(), SimulatorOptions options = {})
    {
        // Only the serial number and the scene are replaced, so a version or an answer limit set
        // by the caller stays. A scene put into options is lost to the parameter.
        options.identity.serialNumber = serial;
        options.scene = std::move(scene);
        // Held by pointer, so the reference returned stays valid when the vector grows with later
        // modules.
        modules.push_back(std::make_unique<ModuleSimulator>(options));
        std::string error;
        EXPECT_TRUE(modules.back()->start(&error)) << error;
        // The link stands for the plugged-in adapter. create_symlink throws if the name exists, so
        // a serial can be added again only after its old link is removed.
        std::filesystem::create_symlink(modules.back()->devicePath(), ports / std::to_string(serial));
        return *modules.back();
    }

    void startBridge(std::optional<int> energySeconds = std::nullopt)
    {
        BridgeOptions options;
        options.portsDir = ports.string();
        options.energySeconds = energySeconds;
        // Called while the bridge runs on its own thread, so the log is shared with the test and
        // changed only under the mutex; the notification wakes a waiting said.
        options.say = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
            logged.notify_all();
        };
        MqttSettings mqtt;
        mqtt.broker = {"127.0.0.1", broker.port(), false};
        mqtt.clientId = "bridge-under-test";
        bridge = std::make_unique<Bridge>(options, mqtt);
        // run blocks until the bridge ends, hence the thread. The test must not read end before
        // stopBridge has joined it.
        thread = std::thread([this] { end = bridge->run(); });
    }

    void stopBridge()
    {
        // Nothing to do when no bridge was started or the test has stopped it already, so TearDown
        // can call this in every case.
        if (!bridge)
            return;
        // The order matters: stop lets run return, join waits until it has, and only then may the
        // object go that run was working on.
        bridge->stop();
        thread.join();
        bridge.reset();
    }

    // Waits for a line of the bridge's that holds every one of `parts`.
    bool said(const std::vector<std::string>& parts)
    {
        std::unique_lock lock(logMutex);
        // The condition is checked before the first wait and the log is never emptied, so a line
        // written before this call counts as well. All parts must be in the same line, in whatever
        // order.
        return logged.wait_for(lock, std::chrono::seconds(15), [&] {
            return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
                return std::all_of(parts.begin(), parts.end(),
                                   [&](const std::string& p) { return line.find(p) != std::string::npos; });
            });
        });
    }

    bool online(std::uint32_t serial)
    {
        return watcher.waitFor([&](const auto& m) { return has(m, availabilityOf(serial), "online"); });
    }

    // Declared first because ports and broker are initialised from it; it is therefore also
    // destroyed last, after the broker that uses the folder has gone.
    TempFolder folder;
    std::filesystem::path ports = folder / "ports";
    MosquittoBroker broker{folder.path};
    RecordingClient watcher;
    std::vector<std::unique_ptr<ModuleSimulator>> modules;
    std::unique_ptr<Bridge> bridge;
    std::thread thread;
    // Written by the bridge's thread without a lock; the join in stopBridge is what makes reading
    // it sound.
    BridgeEnd end = BridgeEnd::Stopped;
    std::mutex logMutex;
    std::condition_variable logged;
    std::vector<std::string> log;
};

TEST_F(BridgeTest, DiscoveryAndStatesAreRetainedAndAvailableOnlyOnceCurrent)
{
    addModule(1001);
    startBridge();
    ASSERT_TRUE(watcher.waitFor([](const auto& m) { return everythingOf(m, 1001); }));
    const std::vector<ReceivedMessage> first = watcher.messages();
    // The module is online only after its presence is known: no earlier value stands for it.
    const auto at = [&](const std::string& topic, const std::string& payload) {
        // The place in order of arrival. A message that is missing gets the list's size, which is
        // beyond every real place, so a distance that never came fails the comparison below
        // instead of passing.
        return std::find_if(first.begin(), first.end(),
                            [&](const auto& m) { return m.topic == topic && m.payload == payload; })
               - first.begin();
    };
    const auto firstOn = [&](const std::string& topic) {
        return std::find_if(first.begin(), first.end(), [&](const auto& m) { return m.topic == topic; }) - first.begin();
    };
    EXPECT_LT(at("vyrn/1001/occupancy", "ON"), at(availabilityOf(1001), "online"));
    EXPECT_LT(firstOn("vyrn/1001/distance"), at(availabilityOf(1001), "online"));

    // A controller that connects later gets it all from the broker.
    RecordingClient late;
    // The broker marks a message as retained when it hands out a stored one to a new subscriber.
    // The person stands still, so no live change should mix in.
    ASSERT_TRUE(late.connect(broker.port()));
    ASSERT_TRUE(late.waitFor([](const auto& m) { return everythingOf(m, 1001); }));
    for (const ReceivedMessage& m : late.messages())
        EXPECT_TRUE(m.retained) << m.topic;
    EXPECT_EQ(late.latest("vyrn/1001/range"), "2.25");
    EXPECT_FALSE(late.latest("vyrn/1001/energy_0")) << "energies only with --energies";
}

TEST_F(BridgeTest, EnergiesWhenAskedFor)
{
    ModuleSimulator& module = addModule(1002);
    startBridge(1);
    ASSERT_TRUE(online(1002));
    ASSERT_TRUE(watcher.waitFor([](const auto& m) {
        return std::any_of(m.begin(), m.end(), [](const auto& x) { return x.topic == "vyrn/1002/energy_15"; });
    }));
    // Checked at the module too: the bridge must have switched its reporting, not just published a
    // topic.
    EXPECT_EQ(module.reportMode(), 1);
}

TEST_F(BridgeTest, TheDistanceOfSomebodyWalkingAtMostOnceASecond)
{
    Scene walk;
    // To and fro between 3 and 11 m, through a gate every 0.3 s.
    walk.targets.push_back(SceneTarget{TargetKind::Walk, 0, 3, 3, 11});
    // The way back starts at second 3, where the first leg ends, and the loop closes at 6. That is
    // 8 m in 3 s, so a gate of 0.75 m is crossed in about 0.28 s, far more often than the allowed
    // once a second.
    walk.targets.push_back(SceneTarget{TargetKind::Walk, 3, 6, 11, 3});
    walk.loopSeconds = 6;
    addModule(1015, walk);
    startBridge();
    ASSERT_TRUE(online(1015));
    // The default range is 2.25 m, and the walk begins at 3 m, so without this command the walker
    // would stay out of range.
    ASSERT_TRUE(watcher.publish("vyrn/1015/range/set", "12.00")); // gates up to 15
    ASSERT_TRUE(watcher.waitFor([](const auto& m) { return has(m, "vyrn/1015/range", "12.00"); }));
    watcher.clear();
    // Three messages give two gaps to measure, fewer if a change of presence falls between them.
    ASSERT_TRUE(watcher.waitFor([](const auto& m) {
        return std::count_if(m.begin(), m.end(), [](const auto& x) { return x.topic == "vyrn/1015/distance"; }) >= 3;
    }));
    std::optional<std::chrono::steady_clock::time_point> last;
    for (const ReceivedMessage& m : watcher.messages()) {
        if (m.topic == "vyrn/1015/occupancy")
            last.reset(); // presence and distance change together
        if (m.topic != "vyrn/1015/distance")
            continue;
        // The bound is the behaviour; the room is for the line and the broker.
        if (last) {
            EXPECT_GE(m.at - *last, std::chrono::milliseconds(900)) << m.payload;
        }
        last = m.at;
    }
}

TEST_F(BridgeTest, TheControllersBirthGetsEverythingAgain)
{
    addModule(1003);
    startBridge();
    ASSERT_TRUE(watcher.waitFor([](const auto& m) { return everythingOf(m, 1003); }));
    // Without this, the messages of the first round would meet the next wait at once and prove
    // nothing about the birth.
    watcher.clear();
    ASSERT_TRUE(watcher.publish("homeassistant/status", "online"));
    EXPECT_TRUE(watcher.waitFor([](const auto& m) { return everythingOf(m, 1003); }));
    watcher.clear();
    // A controller that goes away and returns must be served again, although its earlier birth was
    // already answered.
    ASSERT_TRUE(watcher.publish("homeassistant/status", "offline"));
    ASSERT_TRUE(watcher.publish("homeassistant/status", "online"));
    EXPECT_TRUE(watcher.waitFor([](const auto& m) { return everythingOf(m, 1003); }));
    // configsOf counts topics, not messages: this looks for a configuration topic beyond the
    // expected ones, while one sent again still counts as one.
    EXPECT_FALSE(has(watcher.messages(), "homeassistant/status", "online") && configsOf(watcher.messages(), 1003) > kEntities);
}

TEST_F(BridgeTest, CommandsAreAppliedReadBackAndPublished)
{
    ModuleSimulator& module = addModule(1004);
    startBridge();
    ASSERT_TRUE(online(1004));
    struct Case
    {
        const char* entity;
        const char* payload;
        const char* state;
    };
    // The state is what the module holds, not what was sent. The delay is kept in whole frames of
    // 0.3 s: 10 s becomes 33 frames, which read back as 9.9. A range of 3.00 m is four gates of
    // 0.75 m, so the last index is 3.
    const Case cases[] = {{"absence_delay", "10", "9.9"}, {"range", "3.00", "3.00"}, {"threshold_4", "700", "700"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(watcher.publish(std::string("vyrn/1004/") + c.entity + "/set", c.payload));
        EXPECT_TRUE(watcher.waitFor([&](const auto& m) { return has(m, std::string("vyrn/1004/") + c.entity, c.state); }))
            << c.entity;
    }
    const vyrn::config::DeviceSettings held = module.values();
    EXPECT_EQ(held.INACTIVE_FRAME_NUM, 33);
    EXPECT_EQ(held.MAX_RANGE_IDX, 3);
    EXPECT_EQ(held.threshold[4], 700);
    // The neighbour of the threshold that was set keeps its value.
    EXPECT_EQ(held.threshold[3], 600);
}

TEST_F(BridgeTest, BadCommandsChangeNothingAndAreLoggedWithTopicAndReason)
{
    SimulatorOptions v3;
    // addModule replaces only the serial number, so the module stays a version 3.
    v3.identity = vyrn::sim::simulatedIdentity(3);
    ModuleSimulator& module = addModule(1005, occupiedRoom(), v3);
    startBridge();
    ASSERT_TRUE(online(1005));
    // Counted once the module is online, so writes made while connecting don't disturb the
    // comparison at the end.
    const std::size_t writes = module.writes().size();
    struct Case
    {
        std::string topic;
        std::string payload;
        std::string reason;
    };
    // Some topics come twice with different reasons. The log keeps old lines, so the reason is
    // what tells the second refusal from the first. The range 2.5 is a valid number but lies
    // between the options 2.25 and 3.00.
    const std::vector<Case> cases = {
        {"vyrn/1005/absence_delay/set", "soon", "not a number"},
        {"vyrn/1005/absence_delay/set", "-3", "outside"},
        {"vyrn/1005/threshold_2/set", "70000", "outside"},
        {"vyrn/1005/range/set", "2.5", "not one of the range options"},
        {"vyrn/1005/threshold_2/set", std::string(200000, '9'), "longer than any value"},
        {"vyrn/1005/restart/set", "PRESS", "has no restart"}, // a version-3 module
        {"vyrn/4242/range/set", "3.00", "not connected"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(watcher.publish(c.topic, c.payload));
        EXPECT_TRUE(said({"ignored " + c.topic, c.reason})) << c.topic;
    }
    // Each refusal has been seen in the log by now, so no command is still on its way when the
    // writes are compared.
    EXPECT_EQ(module.writes().size(), writes);
    EXPECT_EQ(module.values(), vyrn::config::defaultDeviceSettings());
    ASSERT_TRUE(watcher.publish("vyrn/1005/threshold_2/set", "1100")); // still serving
    EXPECT_TRUE(watcher.waitFor([](const auto& m) { return has(m, "vyrn/1005/threshold_2", "1100"); }));
}

TEST_F(BridgeTest, TheRestartButtonOfAVersionFourModule)
{
    ModuleSimulator& module = addModule(1017);
    startBridge();
    ASSERT_TRUE(watcher.waitFor([](const auto& m) {
        return configsOf(m, 1017) == kEntities && has(m, availabilityOf(1017), "online");
    }));
    EXPECT_TRUE(watcher.latest("homeassistant/button/vyrn_1017/restart/config"));
    // Must come before the press: the earlier "online" would otherwise pass for the return after
    // the restart.
    watcher.clear();
    ASSERT_TRUE(watcher.publish("vyrn/1017/restart/set", "PRESS"));
    EXPECT_EQ(module.waitForRequests(vyrn::device::protocol::CMD_RESTART, 1, std::chrono::seconds(15)), 1);
    // Unavailable while it restarts, then back on its own, current again.
    ASSERT_TRUE(watcher.waitFor([](const auto& m) { return has(m, availabilityOf(1017), "offline"); }));
    EXPECT_TRUE(watcher.waitFor([](const auto& m) {
        return has(m, availabilityOf(1017), "online") && has(m, "vyrn/1017/occupancy", "ON");
    }));
    // Asked again after the module is back: reconnecting must not repeat the restart.
    EXPECT_EQ(module.requestsReceived(vyrn::device::protocol::CMD_RESTART), 1);
}

TEST_F(BridgeTest, RetainedCommandsLeftOnTheBrokerAreIgnored)
{
    ModuleSimulator& module = addModule(1006);
    ASSERT_TRUE(watcher.publish("vyrn/1006/absence_delay/set", "60", true));
    // The watcher's own copy shows that the broker has the command before the bridge subscribes.
    ASSERT_TRUE(watcher.waitFor([](const auto& m) { return has(m, "vyrn/1006/absence_delay/set", "60"); }));
    startBridge();
    ASSERT_TRUE(online(1006));
    EXPECT_TRUE(said({"ignored vyrn/1006/absence_delay/set", "retained"}));
    EXPECT_TRUE(module.writes().empty());
    EXPECT_EQ(watcher.latest("vyrn/1006/absence_delay"), "5.1");
}

TEST_F(BridgeTest, AModulePulledOutIsUnavailableAndComesBackAsTheSameDevice)
{
    ModuleSimulator& first = addModule(1007);
    // An empty room, so its occupancy is OFF and everythingOf can't be used for it; online is
    // enough.
    addModule(1008, vyrn::sim::emptyScene());
    startBridge();
    ASSERT_TRUE(watcher.waitFor([](const auto& m) { return everythingOf(m, 1007); }));
    ASSERT_TRUE(online(1008));
    const auto configBefore = watcher.latest("homeassistant/binary_sensor/vyrn_1007/occupancy/config");
    watcher.clear();

    // The device goes first, then its name. Removing the link also frees the name for the module
    // that returns below.
    first.vanish();
    std::filesystem::remove(ports / "1007");
    ASSERT_TRUE(watcher.waitFor([](const auto& m) { return has(m, availabilityOf(1007), "offline"); }));
    EXPECT_FALSE(has(watcher.messages(), availabilityOf(1008), "offline")) << "the other module stays";

    // Its states are not replayed once it is gone: a birth now gets it unavailable.
    watcher.clear();
    ASSERT_TRUE(watcher.publish("homeassistant/status", "online"));
    // The other module's state shows that the bridge has answered the birth; only then does the
    // absence of a state for 1007 mean something.
    ASSERT_TRUE(watcher.waitFor([](const auto& m) { return has(m, "vyrn/1008/occupancy", "OFF"); }));
    EXPECT_TRUE(watcher.waitFor([](const auto& m) { return has(m, availabilityOf(1007), "offline"); }));
    EXPECT_FALSE(watcher.latest("vyrn/1007/occupancy"));

    // The same module on another adapter: the same device, its states current again.
    watcher.clear();
    // A second simulator with the same serial number; the vanished one stays in the list, unused.
    addModule(1007);
    ASSERT_TRUE(watcher.waitFor([](const auto& m) {
        return has(m, "vyrn/1007/occupancy", "ON") && has(m, "vyrn/1007/threshold_0", "60000")
               && has(m, availabilityOf(1007), "online");
    }));
    RecordingClient late;
    ASSERT_TRUE(late.connect(broker.port()));
    ASSERT_TRUE(late.waitFor([](const auto& m) { return everythingOf(m, 1007); }));
    // An unchanged configuration is what lets the controller see the same device and not a new
    // one.
    EXPECT_EQ(late.latest("homeassistant/binary_sensor/vyrn_1007/occupancy/config"), configBefore);
}

TEST_F(BridgeTest, ABrokerThatRestartsEmptyGetsEverythingAgain)
{
    addModule(1009);
    startBridge();
    ASSERT_TRUE(watcher.waitFor([](const auto& m) { return everythingOf(m, 1009); }));
    broker.stop();
    std::string error;
    ASSERT_TRUE(broker.start(&error)) << error;
    // A new client, because the watcher still holds the messages from before the restart and would
    // report success at once.
    RecordingClient after;
    ASSERT_TRUE(after.connect(broker.port()));
    EXPECT_TRUE(after.waitFor([](const auto& m) { return everythingOf(m, 1009); }));
}

TEST_F(BridgeTest, AnUnreachableBrokerAtStartIsWaitedFor)
{
    addModule(1010);
    // SetUp has started the broker, so it is stopped here; its port stays the one the bridge is
    // given.
    broker.stop();
    startBridge();
    // Waits for a failed attempt, so the broker comes up only after the bridge has met its
    // absence.
    ASSERT_TRUE(said({"cannot reach the broker", "trying again"}));
    std::string error;
    ASSERT_TRUE(broker.start(&error)) << error;
    RecordingClient after;
    ASSERT_TRUE(after.connect(broker.port()));
    EXPECT_TRUE(after.waitFor([](const auto& m) { return everythingOf(m, 1010); }));
}

TEST_F(BridgeTest, AModuleThatAnswersNothingStopsNothing)
{
    SimulatorOptions mute;
    // The port opens, but no request gets an answer.
    mute.answerLimit = 0;
    addModule(1011, occupiedRoom(), mute);
    addModule(1012);
    startBridge();
    EXPECT_TRUE(said({"1011", "trying again"}));
    EXPECT_TRUE(online(1012));
    // It was never online, so nothing at all is published about its availability.
    EXPECT_FALSE(watcher.latest(availabilityOf(1011)));
}

TEST_F(BridgeTest, StoppingLeavesEveryEntityUnavailable)
{
    addModule(1013);
    startBridge();
    ASSERT_TRUE(online(1013));
    stopBridge();
    EXPECT_EQ(end, BridgeEnd::Stopped);
    // A client that connects after the end sees only what the broker retained, as a controller
    // started later would.
    RecordingClient late;
    ASSERT_TRUE(late.connect(broker.port()));
    EXPECT_TRUE(late.waitFor([](const auto& m) {
        return has(m, availabilityOf(1013), "offline") && has(m, "vyrn/bridge/availability", "offline");
    }));
}

// vyrnctl bridge as a program: its exit statuses, SIGTERM and the last will.
class VyrnctlBridgeTest : public BridgeTest
{
protected:
    // The program runs as its own process, so the fixture's bridge stays null and TearDown has
    // none to stop. Further options are appended to this list.
    std::vector<std::string> command(const std::string& url)
    {
        return {VYRNCTL_PATH, "bridge", "--mqtt", url, "--ports-dir", ports.string()};
    }
};

TEST_F(VyrnctlBridgeTest, ABrokerUrlThatDoesNotParseIsNamed)
{
    const ProcessResult r = runProcess(command("mqtt:/127.0.0.1"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("mqtt:/127.0.0.1"), std::string::npos) << r.err;
}

TEST_F(VyrnctlBridgeTest, ARefusedLoginEndsWithStatusThree)
{
    MosquittoBroker guarded(folder / "guarded", MosquittoBroker::Login{"home", "right"});
    // The folder has to exist before start, not before the broker object is made.
    std::filesystem::create_directories(folder / "guarded");
    std::string error;
    ASSERT_TRUE(guarded.start(&error)) << error;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program reads it.
    std::ofstream(folder / "password") << "wrong\n";
    std::vector<std::string> args = command(guarded.url());
    args.insert(args.end(), {"--username", "home", "--password-file", (folder / "password").string()});
    // Returns only when the program has ended: a refused login is final, whereas an unreachable
    // broker is tried again.
    const ProcessResult r = runProcess(args);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("refused the login"), std::string::npos) << r.err;
}

TEST_F(VyrnctlBridgeTest, TlsWithTheAuthorityGiven)
{
    std::filesystem::create_directories(folder / "tls");
    MosquittoBroker secure(folder / "tls", std::nullopt, true);
    std::string error;
    ASSERT_TRUE(secure.start(&error)) << error;
    // Listens on the same broker's port without TLS, so it sees what the program delivered through
    // the encrypted one.
    RecordingClient plain;
    ASSERT_TRUE(plain.connect(secure.port()));
    addModule(1016);
    std::vector<std::string> args = command("mqtts://127.0.0.1:" + std::to_string(secure.tlsPort()));
    args.insert(args.end(), {"--tls-ca", secure.caFile().string()});
    RunningProcess p = startProcess(args);
    EXPECT_TRUE(plain.waitFor([](const auto& m) { return everythingOf(m, 1016); }));
    EXPECT_EQ(stopProcess(p, SIGTERM), 0);

    // An authority that is not there is said at once.
    args.back() = (folder / "missing.crt").string();
    const ProcessResult r = runProcess(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.crt"), std::string::npos) << r.err;
}

TEST_F(VyrnctlBridgeTest, SigtermLeavesEverythingUnavailableAndAKillLeavesTheLastWill)
{
    addModule(1014);
    RunningProcess p = startProcess(command(broker.url()));
    ASSERT_TRUE(online(1014));
    EXPECT_EQ(stopProcess(p, SIGTERM), 0);
    EXPECT_TRUE(watcher.waitFor([](const auto& m) {
        return has(m, availabilityOf(1014), "offline") && has(m, "vyrn/bridge/availability", "offline");
    }));

    watcher.clear();
    RunningProcess again = startProcess(command(broker.url()));
    ASSERT_TRUE(watcher.waitFor([](const auto& m) { return everythingOf(m, 1014); }));
    // Cleared again so that an "offline" seen from here on can come only from the kill.
    watcher.clear();
    // SIGKILL can't be caught, so the program sends no farewell and the broker publishes the last
    // will in its place. An MQTT connection carries one will, hence only the bridge's own
    // availability is awaited.
    stopProcess(again, SIGKILL);
    EXPECT_TRUE(watcher.waitFor([](const auto& m) { return has(m, "vyrn/bridge/availability", "offline"); }));
}

} // namespace
