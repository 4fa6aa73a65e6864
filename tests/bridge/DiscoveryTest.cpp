// SPDX-License-Identifier: Apache-2.0
// What a controller receives, built without a broker: the broker's address, the discovery
// configurations, the state payloads and the commands read from the command topics.
#include "bridge/BrokerAddress.h"
#include "bridge/Discovery.h"
#include "bridge/MqttClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

using namespace vyrn::bridge;
using Json = nlohmann::json;

namespace {

// Default prefixes: the tests below expect discovery topics under "homeassistant" and the module's
// own topics under "vyrn".
const Naming kNaming;

// Takes the first message with exactly this topic and parses its payload. With no match the test
// is marked failed but not left, and a null Json comes back; reading a key from that null throws,
// which ends the calling test there.
Json configOf(const std::vector<Message>& messages, const std::string& topic)
{
    for (const Message& m : messages)
        if (m.topic == topic)
            return Json::parse(m.payload);
    ADD_FAILURE() << "no message on " << topic;
    return {};
}

} // namespace

TEST(BrokerAddressTest, UrlsAreReadOrRefusedWithTheirReason)
{
    // An empty address means the URL must be refused.
    struct Case
    {
        const char* url;
        std::optional<BrokerAddress> address;
    };
    // Without a port the scheme decides: mqtt gives 1883 and mqtts gives 8883, and mqtts also sets
    // the last member to true. One closing slash is dropped, and so are the brackets of an IPv6
    // host. The refused ports lie on either side of the range, 0 and 65536, or are not wholly
    // digits, such as 12x.
    const Case cases[] = {
        {"mqtt://broker.local", BrokerAddress{"broker.local", 1883, false}},
        {"mqtt://127.0.0.1:1884", BrokerAddress{"127.0.0.1", 1884, false}},
        {"mqtts://broker:8884/", BrokerAddress{"broker", 8884, true}},
        {"mqtts://broker", BrokerAddress{"broker", 8883, true}},
        {"mqtt://[::1]:1885", BrokerAddress{"::1", 1885, false}},
        {"http://broker", std::nullopt},
        {"mqtt://", std::nullopt},
        {"mqtt://broker:", std::nullopt},
        {"mqtt://broker:0", std::nullopt},
        {"mqtt://broker:65536", std::nullopt},
        {"mqtt://broker:12x", std::nullopt},
        {"mqtt://bro ker", std::nullopt},
        {"mqtt://user@broker", std::nullopt},
        {"mqtt://[::1", std::nullopt},
        {"broker:1883", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<BrokerAddress> got = parseBrokerUrl(c.url, &error);
        EXPECT_EQ(got, c.address) << c.url;
        // The text is checked for refusals only; it has to quote the whole URL, so that the user
        // sees which setting was meant.
        if (!c.address) {
            EXPECT_NE(error.find(c.url), std::string::npos) << error;
        }
    }
}

TEST(BrokerAddressTest, ReconnectTriesStartQuickAndBackOffToThirtySeconds)
{
    using std::chrono::milliseconds;
    // The count starts at 0, so tries 0 to 7 are the eight quick ones: 8 x 250 ms = 2 s.
    EXPECT_EQ(reconnectDelay(0), milliseconds(250));
    EXPECT_EQ(reconnectDelay(7), milliseconds(250)); // two seconds of quick tries
    EXPECT_EQ(reconnectDelay(8), milliseconds(500));
    EXPECT_EQ(reconnectDelay(9), milliseconds(1000));
    // Doubling on from 500 ms at try 8 would give 32000 ms at try 14, so this is the first value
    // the limit cuts.
    EXPECT_EQ(reconnectDelay(14), milliseconds(30000));
    // A very high count has to stay at the limit as well, not overflow while doubling.
    EXPECT_EQ(reconnectDelay(1000), milliseconds(30000));
}

TEST(DiscoveryTest, OneDeviceWithEveryEntityUnderTheDiscoveryPrefix)
{
    // Serial number, protocol version and firmware version. Protocol 3 is the highest tested
    // without a restart button, and the firmware number has to appear as eight hex digits, leading
    // zeros kept.
    const ModuleFacts v3{"1446051841", 3, 0x00010203};
    const std::vector<Message> messages = discoveryMessages(kNaming, v3);
    std::set<std::string> uniqueIds;
    for (const Message& m : messages) {
        const Json j = Json::parse(m.payload);
        EXPECT_TRUE(m.topic.starts_with("homeassistant/")) << m.topic;
        EXPECT_TRUE(m.topic.ends_with("/config")) << m.topic;
        uniqueIds.insert(j["unique_id"].get<std::string>());
        // The whole object is compared, so an extra or missing key fails too, while key order does
        // not matter. Equal identifiers are what make Home Assistant group the entities as one
        // device.
        EXPECT_EQ(j["device"], Json::parse(R"({"identifiers":["vyrn_1446051841"],"name":"VyrnM1 1446051841",
            "manufacturer":"Kelto","model":"VyrnM1","sw_version":"0x00010203","serial_number":"1446051841"})"));
        EXPECT_EQ(j["availability"], Json::parse(R"([{"topic":"vyrn/bridge/availability"},
            {"topic":"vyrn/1446051841/availability"}])"));
        // With "all", an entity is available only while both topics say so: the bridge's own and
        // the module's.
        EXPECT_EQ(j["availability_mode"], "all");
        // Without templates the controller takes a state as it was sent and sends a command as
        // plain text, so the payloads themselves have to be in their final form.
        EXPECT_FALSE(j.contains("value_template")) << m.topic;
        EXPECT_FALSE(j.contains("command_template")) << m.topic;
    }
    // presence, distance, delay, range, sixteen thresholds and sixteen energies
    EXPECT_EQ(messages.size(), 36u);
    // The set drops duplicates, so equal sizes prove that no two entities share an id.
    EXPECT_EQ(uniqueIds.size(), messages.size());

    const Json occupancy = configOf(messages, "homeassistant/binary_sensor/vyrn_1446051841/occupancy/config");
    EXPECT_EQ(occupancy["state_topic"], "vyrn/1446051841/occupancy");
    EXPECT_EQ(occupancy["device_class"], "occupancy");
    EXPECT_EQ(occupancy["unique_id"], "vyrn_1446051841_occupancy");

    const Json distance = configOf(messages, "homeassistant/sensor/vyrn_1446051841/distance/config");
    EXPECT_EQ(distance["unit_of_measurement"], "m");
    EXPECT_EQ(distance["device_class"], "distance");

    const Json delay = configOf(messages, "homeassistant/number/vyrn_1446051841/absence_delay/config");
    EXPECT_EQ(delay["command_topic"], "vyrn/1446051841/absence_delay/set");
    EXPECT_EQ(delay["min"], 0);
    EXPECT_DOUBLE_EQ(delay["max"].get<double>(), 19660.5); // 65535 frames of 0.3 s
    EXPECT_EQ(delay["unit_of_measurement"], "s");

    const Json range = configOf(messages, "homeassistant/select/vyrn_1446051841/range/config");
    // ASSERT, because the indexes below need the entries to exist. Option i reads (i + 1) x 0.75
    // with two decimals: index 2 gives 2.25 and index 31 gives 24.00.
    ASSERT_EQ(range["options"].size(), 32u);
    EXPECT_EQ(range["options"][0], "0.75");
    EXPECT_EQ(range["options"][2], "2.25");
    EXPECT_EQ(range["options"][31], "24.00");

    const Json threshold = configOf(messages, "homeassistant/number/vyrn_1446051841/threshold_15/config");
    EXPECT_EQ(threshold["entity_category"], "config");
    // Thresholds and energies stay hidden until the user enables them, which keeps 32 of the 36
    // entities out of the way.
    EXPECT_EQ(threshold["enabled_by_default"], false);
    EXPECT_EQ(threshold["max"], 65535);
    EXPECT_EQ(threshold["command_topic"], "vyrn/1446051841/threshold_15/set");

    const Json energy = configOf(messages, "homeassistant/sensor/vyrn_1446051841/energy_0/config");
    EXPECT_EQ(energy["enabled_by_default"], false);
    EXPECT_EQ(energy["state_topic"], "vyrn/1446051841/energy_0");
}

TEST(DiscoveryTest, TheRestartButtonFromProtocolFourAndThePrefixesGiven)
{
    // The first prefix is for discovery, the second for the module's own topics. The second
    // contains a slash, so code that expects the module at a fixed topic level would fail here.
    const Naming naming{"ha", "site/radar"};
    // The same module with protocol 3 and then 4 differs by one message, the button.
    EXPECT_EQ(discoveryMessages(naming, {"7", 3, 1}).size(), 36u);
    const std::vector<Message> v4 = discoveryMessages(naming, {"7", 4, 1});
    ASSERT_EQ(v4.size(), 37u);
    const Json button = configOf(v4, "ha/button/vyrn_7/restart/config");
    EXPECT_EQ(button["command_topic"], "site/radar/7/restart/set");
    EXPECT_EQ(button["payload_press"], "PRESS");
    EXPECT_EQ(button["availability"][0]["topic"], "site/radar/bridge/availability");
    // Each plus sign matches one topic level, first the module and then the entity, so one
    // subscription covers the commands of all modules.
    EXPECT_EQ(commandFilter(naming), "site/radar/+/+/set");
    // The birth topic belongs to the controller, so it follows the discovery prefix and not the
    // module one.
    EXPECT_EQ(birthTopic(naming), "ha/status");
}

TEST(DiscoveryTest, StatesArePlainValues)
{
    // The order is fixed: delay, range, then the sixteen thresholds, so gate g sits at index 2 + g
    // and gate 15 at 17.
    const std::vector<Message> values = valueMessages(kNaming, "9", vyrn::config::defaultDeviceSettings());
    ASSERT_EQ(values.size(), 18u);
    EXPECT_EQ(values[0], (Message{"vyrn/9/absence_delay", "5.1"})); // 17 frames
    EXPECT_EQ(values[1], (Message{"vyrn/9/range", "2.25"}));        // range index 2
    EXPECT_EQ(values[2], (Message{"vyrn/9/threshold_0", "60000"}));
    EXPECT_EQ(values[17], (Message{"vyrn/9/threshold_15", "290"}));

    // A gate is 0.75 m deep, so the middle of gate 2 is (2 + 0.5) x 0.75 = 1.875 m.
    RadarReport present;
    present.presence = 1;
    present.nearestGate = 2;
    EXPECT_EQ(occupancyMessage(kNaming, "9", present), (Message{"vyrn/9/occupancy", "ON"}));
    EXPECT_EQ(distanceMessage(kNaming, "9", present), (Message{"vyrn/9/distance", "1.875"})); // the middle of gate 2
    RadarReport absent;
    EXPECT_EQ(occupancyMessage(kNaming, "9", absent).payload, "OFF");
    // With nobody present there is no distance to give; Home Assistant reads "None" as an unknown
    // state, where a 0 would look like a measurement.
    EXPECT_EQ(distanceMessage(kNaming, "9", absent).payload, "None");

    EXPECT_EQ(moduleId(1446051841u, "/dev/ttyUSB0"), "1446051841");
    // Without a serial number the port's path serves as the id. Its slashes must go, since each
    // would add a level to the topics.
    EXPECT_EQ(moduleId(std::nullopt, "/dev/ttyUSB0"), "port_dev_ttyUSB0");
}

TEST(DiscoveryTest, CommandsAreCheckedAgainstTheTablesLimits)
{
    struct Case
    {
        std::string topic;
        std::string payload;
        std::optional<CommandKind> kind; // none: refused
        std::int32_t value = 0;
        int gate = 0;
    };
    // A delay arrives in seconds and is kept in frames of 0.3 s: 10 / 0.3 = 33.3 gives 33. The
    // limit holds for the seconds: 19660.6 is refused although it comes to 65535.3 frames. A range
    // must be spelled exactly like an option, so "3.00" is index 3 and "3" is refused. Thresholds
    // take "600.0" but not "1.5", and a gate is written without a leading zero.
    const std::vector<Case> cases = {
        {"vyrn/9/absence_delay/set", "10", CommandKind::AbsenceDelay, 33},
        {"vyrn/9/absence_delay/set", "0", CommandKind::AbsenceDelay, 0},
        {"vyrn/9/absence_delay/set", "19660.5", CommandKind::AbsenceDelay, 65535},
        {"vyrn/9/absence_delay/set", " 5.1\n", CommandKind::AbsenceDelay, 17},
        {"vyrn/9/absence_delay/set", "19660.6", std::nullopt},
        {"vyrn/9/absence_delay/set", "-1", std::nullopt},
        {"vyrn/9/absence_delay/set", "abc", std::nullopt},
        {"vyrn/9/absence_delay/set", "", std::nullopt},
        {"vyrn/9/absence_delay/set", "nan", std::nullopt},
        {"vyrn/9/absence_delay/set", "1e3", std::nullopt},
        {"vyrn/9/absence_delay/set", "5s", std::nullopt},
        {"vyrn/9/absence_delay/set", std::string(100000, '7'), std::nullopt},
        {"vyrn/9/range/set", "3.00", CommandKind::Range, 3},
        {"vyrn/9/range/set", "0.75", CommandKind::Range, 0},
        {"vyrn/9/range/set", "3", std::nullopt},
        {"vyrn/9/range/set", "24.75", std::nullopt},
        {"vyrn/9/threshold_4/set", "700", CommandKind::Threshold, 700, 4},
        {"vyrn/9/threshold_15/set", "65535", CommandKind::Threshold, 65535, 15},
        {"vyrn/9/threshold_15/set", "600.0", CommandKind::Threshold, 600, 15},
        {"vyrn/9/threshold_15/set", "65536", std::nullopt},
        {"vyrn/9/threshold_15/set", "1.5", std::nullopt},
        {"vyrn/9/threshold_16/set", "600", std::nullopt},
        {"vyrn/9/threshold_04/set", "600", std::nullopt},
        {"vyrn/9/restart/set", "PRESS", CommandKind::Restart},
        {"vyrn/9/restart/set", "press", std::nullopt},
        {"vyrn/9/occupancy/set", "ON", std::nullopt},
        {"vyrn/9/range", "3.00", std::nullopt},
        {"other/9/range/set", "3.00", std::nullopt},
        {"vyrn/9/x/range/set", "3.00", std::nullopt},
    };
    for (const Case& c : cases) {
        const CommandParse parse = parseCommand(kNaming, c.topic, c.payload);
        // Cut to 20 characters so that the 100000-digit payload does not flood a failure message.
        const std::string what = c.topic + " " + c.payload.substr(0, 20);
        // ASSERT, because the checks below read the command and the expected kind, which must both
        // be there.
        ASSERT_EQ(parse.command.has_value(), c.kind.has_value()) << what << ": " << parse.reason;
        if (!c.kind) {
            EXPECT_FALSE(parse.reason.empty()) << what;
            EXPECT_LT(parse.reason.size(), 200u) << what; // a huge payload is not repeated
            continue;
        }
        EXPECT_EQ(parse.command->module, "9");
        EXPECT_EQ(parse.command->kind, *c.kind) << what;
        EXPECT_EQ(parse.command->value, c.value) << what;
        // Kinds without a gate have to leave it at 0, the default in the table.
        EXPECT_EQ(parse.command->gate, c.gate) << what;
    }
}
