// SPDX-License-Identifier: Apache-2.0
#include "bridge/Discovery.h"

#include "config/RadarConfig.h"
#include "device/Protocol.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vyrn::bridge {

using config::DeviceSettings;
using config::kFrameSeconds;
using config::kGateCount;
using config::kInactiveFrameNumMax;
using config::kMaxRangeIndexMax;
using config::kThresholdMax;
using device::protocol::kNoGate;
using Json = nlohmann::ordered_json;

namespace {

// Turns a module's facts, settings and reports into MQTT topics and payloads, and command payloads
// back into settings. Discovery configs, state messages and the command parser share one topic
// pattern of prefix, module and entity, so an entity's name must be the same in each of them or
// its states and commands go astray. A command passes through parseCommand, which checks it and
// yields the raw setting value, and then through withCommand, which puts that value into a copy of
// the settings. Nothing here sends, receives or remembers anything between calls.
constexpr const char* kManufacturer = "Kelto";
constexpr const char* kModel = "VyrnM1";
constexpr const char* kSetSuffix = "set";
constexpr const char* kPress = "PRESS";

// Gives names such as threshold_3, a form parseCommand takes apart again.
std::string gateEntity(const char* what, int gate)
{
    return std::string(what) + "_" + std::to_string(gate);
}

std::string hex32(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The parts every entity of one module shares: its device, its availability, its ids.
class EntityWriter
{
public:
    EntityWriter(const Naming& naming, const ModuleFacts& module) : m_naming(naming), m_module(module) {}

    Json base(const std::string& entity, const std::string& name) const
    {
        Json j;
        j["name"] = name;
        j["unique_id"] = "vyrn_" + m_module.id + "_" + entity;
        j["object_id"] = "vyrn_" + m_module.id + "_" + entity;
        j["device"] = device();
        j["availability"] = Json::array({{{"topic", bridgeAvailabilityTopic(m_naming)}},
                                         {{"topic", stateTopic(m_naming, m_module.id, "availability")}}});
        // With "all", both the bridge's topic and the module's own must say available, so either
        // one going away makes the entity unavailable.
        j["availability_mode"] = "all";
        return j;
    }
    Json withState(const std::string& entity, const std::string& name) const
    {
        Json j = base(entity, name);
        j["state_topic"] = stateTopic(m_naming, m_module.id, entity);
        return j;
    }
    Json withCommand(const std::string& entity, const std::string& name) const
    {
        Json j = withState(entity, name);
        // The state topic plus /set is the shape commandFilter matches and parseCommand takes
        // apart.
        j["command_topic"] = stateTopic(m_naming, m_module.id, entity) + "/" + kSetSuffix;
        return j;
    }
    Message message(const char* component, const std::string& entity, const Json& config) const
    {
        return {m_naming.discoveryPrefix + "/" + component + "/vyrn_" + m_module.id + "/" + entity + "/config",
                config.dump()};
    }

private:
    Json device() const
    {
        Json d;
        d["identifiers"] = Json::array({"vyrn_" + m_module.id});
        d["name"] = std::string(kModel) + " " + m_module.id;
        d["manufacturer"] = kManufacturer;
        d["model"] = kModel;
        d["sw_version"] = hex32(m_module.firmwareVersion);
        d["serial_number"] = m_module.id;
        return d;
    }

    // Both members are references, so the naming and the module facts must outlive the writer.
    const Naming& m_naming;
    const ModuleFacts& m_module;
};

std::string trimmedPayload(const std::string& payload)
{
    std::size_t begin = 0;
    std::size_t end = payload.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(payload[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(payload[end - 1])))
        --end;
    return payload.substr(begin, end - begin);
}

// A plain decimal number, nothing before or after it.
std::optional<double> plainNumber(const std::string& text)
{
    // The first character must be a digit or a minus, so inf, nan and .5 stop here; -inf gets past
    // and falls to the isfinite check.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-'))
        return std::nullopt;
    double value = 0;
    // The fixed format takes no exponent: for 1e3 it stops after the 1, and the end check refuses
    // the rest.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

// Without a serial number the id comes from the port path, with an underscore for each character
// that is not a letter or digit: /dev/ttyUSB0 gives port_dev_ttyUSB0. This keeps slashes and MQTT
// wildcards out, which would break the topics built from the id.
std::string moduleId(const std::optional<std::uint32_t>& serialNumber, const std::string& portPath)
{
    if (serialNumber)
        return std::to_string(*serialNumber);
    std::string id = "port";
    for (char c : portPath)
        id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

std::string bridgeAvailabilityTopic(const Naming& naming)
{
    return naming.topicPrefix + "/bridge/availability";
}

std::string birthTopic(const Naming& naming)
{
    return naming.discoveryPrefix + "/status";
}

std::string stateTopic(const Naming& naming, const std::string& module, const std::string& entity)
{
    return naming.topicPrefix + "/" + module + "/" + entity;
}

// Each plus matches exactly one topic level, here the module and the entity.
std::string commandFilter(const Naming& naming)
{
    return naming.topicPrefix + "/+/+/" + kSetSuffix;
}

// A label's position in this list is the value of MAX_RANGE_IDX: valueMessages looks labels up by
// it and parseCommand turns a label back into it, so both must use the same order.
std::vector<std::string> rangeOptions()
{
    return config::RangeChoices(config::RadarConfig{}.DetectGateDistance);
}

double gateDistanceMetres(int gate)
{
    const double gateMetres = config::RadarConfig{}.DetectGateDistance;
    // The added half puts the distance in the middle of the gate: were a gate 0.7 m deep, gate 2
    // would give 2.5 times 0.7, or 1.75 m.
    return (gate + 0.5) * gateMetres;
}

std::vector<Message> discoveryMessages(const Naming& naming, const ModuleFacts& module)
{
    const EntityWriter w(naming, module);
    std::vector<Message> out;

    Json occupancy = w.withState("occupancy", "Presence");
    occupancy["device_class"] = "occupancy";
    out.push_back(w.message("binary_sensor", "occupancy", occupancy));

    Json distance = w.withState("distance", "Distance");
    distance["device_class"] = "distance";
    distance["unit_of_measurement"] = "m";
    distance["state_class"] = "measurement";
    distance["suggested_display_precision"] = 2;
    out.push_back(w.message("sensor", "distance", distance));

    Json delay = w.withCommand("absence_delay", "Absence delay");
    delay["device_class"] = "duration";
    delay["unit_of_measurement"] = "s";
    delay["min"] = 0;
    // The setting counts frames but the entity shows seconds, so limit and step are both scaled by
    // the frame length, and one step is one frame.
    delay["max"] = kInactiveFrameNumMax * kFrameSeconds;
    delay["step"] = kFrameSeconds;
    delay["mode"] = "box";
    delay["entity_category"] = "config";
    out.push_back(w.message("number", "absence_delay", delay));

    Json range = w.withCommand("range", "Farthest range");
    range["options"] = rangeOptions();
    range["entity_category"] = "config";
    out.push_back(w.message("select", "range", range));

    for (int g = 0; g < kGateCount; ++g) {
        const std::string entity = gateEntity("threshold", g);
        Json threshold = w.withCommand(entity, "Gate " + std::to_string(g) + " threshold");
        threshold["min"] = 0;
        threshold["max"] = kThresholdMax;
        threshold["step"] = 1;
        threshold["mode"] = "box";
        threshold["entity_category"] = "config";
        threshold["enabled_by_default"] = false;
        out.push_back(w.message("number", entity, threshold));
    }
    for (int g = 0; g < kGateCount; ++g) {
        const std::string entity = gateEntity("energy", g);
        Json energy = w.withState(entity, "Gate " + std::to_string(g) + " energy");
        energy["state_class"] = "measurement";
        energy["entity_category"] = "diagnostic";
        energy["enabled_by_default"] = false;
        out.push_back(w.message("sensor", entity, energy));
    }
    if (module.protocolVersion >= kRestartProtocol) {
        Json restart = w.withCommand("restart", "Restart");
        // A button has no state to report, so the topic that withCommand added is taken out again.
        restart.erase("state_topic");
        restart["device_class"] = "restart";
        restart["payload_press"] = kPress;
        restart["entity_category"] = "config";
        out.push_back(w.message("button", "restart", restart));
    }
    return out;
}

std::vector<Message> valueMessages(const Naming& naming, const std::string& module, const DeviceSettings& values)
{
    std::vector<Message> out;
    out.push_back({stateTopic(naming, module, "absence_delay"), fixed(values.INACTIVE_FRAME_NUM * kFrameSeconds, 1)});
    const std::vector<std::string> options = rangeOptions();
    // A negative index would become a huge unsigned number here, so the one comparison below
    // covers both ends.
    const auto index = static_cast<std::size_t>(values.MAX_RANGE_IDX);
    // A value the select cannot show leaves its state unknown rather than wrong.
    out.push_back({stateTopic(naming, module, "range"), index < options.size() ? options[index] : "None"});
    for (int g = 0; g < kGateCount; ++g)
        out.push_back({stateTopic(naming, module, gateEntity("threshold", g)),
                       std::to_string(values.threshold[static_cast<std::size_t>(g)])});
    return out;
}

Message occupancyMessage(const Naming& naming, const std::string& module, const RadarReport& report)
{
    return {stateTopic(naming, module, "occupancy"), report.presence ? "ON" : "OFF"};
}

Message distanceMessage(const Naming& naming, const std::string& module, const RadarReport& report)
{
    // A gate number past the last one is treated like no gate at all, so no distance is worked out
    // for a gate that does not exist.
    const bool none = report.nearestGate == kNoGate || report.nearestGate >= kGateCount;
    return {stateTopic(naming, module, "distance"), none ? "None" : fixed(gateDistanceMetres(report.nearestGate), 3)};
}

std::vector<Message> energyMessages(const Naming& naming, const std::string& module, const RadarReport& report)
{
    std::vector<Message> out;
    for (int g = 0; g < kGateCount; ++g)
        out.push_back({stateTopic(naming, module, gateEntity("energy", g)),
                       std::to_string(report.energy[static_cast<std::size_t>(g)])});
    return out;
}

// Checks the topic's shape, then the payload's size, then the entity and its value. The command is
// stored in the result only at the very end, so each early return carries a reason and no command.
CommandParse parseCommand(const Naming& naming, const std::string& topic, const std::string& payload)
{
    CommandParse parse;
    const auto refuse = [&](std::string reason) {
        parse.reason = std::move(reason);
        return parse;
    };
    const std::string head = naming.topicPrefix + "/";
    const std::string tail = std::string("/") + kSetSuffix;
    // The length test comes before the compare, whose start position would wrap round for a topic
    // shorter than the tail. It also stops head and tail from sharing a slash: with prefix p, the
    // topic p/set has 5 characters where 6 are needed.
    if (topic.rfind(head, 0) != 0 || topic.size() < head.size() + tail.size()
        || topic.compare(topic.size() - tail.size(), tail.size(), tail) != 0)
        return refuse("not a command topic");
    const std::string middle = topic.substr(head.size(), topic.size() - head.size() - tail.size());
    const std::size_t slash = middle.find('/');
    // Exactly one slash, and not in first place, must part module from entity: m/range passes,
    // while m, /range and m/a/b are refused.
    if (slash == std::string::npos || slash == 0 || middle.find('/', slash + 1) != std::string::npos)
        return refuse("not a command topic");
    Command c;
    c.module = middle.substr(0, slash);
    const std::string entity = middle.substr(slash + 1);
    // Measured before trimming, so blanks count toward the limit, and before a reason can quote
    // the payload.
    if (payload.size() > kMaxCommandBytes)
        return refuse("payload of " + std::to_string(payload.size()) + " bytes, longer than any value");
    const std::string text = trimmedPayload(payload);
    // Sets parse.reason itself on failure, so its callers return parse as it stands instead of
    // going through refuse. Both limits are themselves allowed values.
    const auto number = [&](double low, double high, const char* what) -> std::optional<double> {
        const std::optional<double> v = plainNumber(text);
        if (!v)
            parse.reason = "not a number: \"" + text + "\"";
        else if (*v < low || *v > high)
            parse.reason = std::string(what) + " " + text + " is outside " + fixed(low, 0) + " to " + fixed(high, 1);
        else
            return v;
        return std::nullopt;
    };
    if (entity == "absence_delay") {
        const std::optional<double> seconds = number(0, kInactiveFrameNumMax * kFrameSeconds, "delay");
        if (!seconds)
            return parse;
        c.kind = CommandKind::AbsenceDelay;
        // Rounds to the nearest whole frame: were a frame 0.25 s long, 1.1 s would be 4.4 frames
        // and become 4. The min holds the count to the limit whatever the division yields.
        c.value = std::min<std::int32_t>(kInactiveFrameNumMax, static_cast<std::int32_t>(std::lround(*seconds / kFrameSeconds)));
    } else if (entity == "range") {
        const std::vector<std::string> options = rangeOptions();
        const auto it = std::find(options.begin(), options.end(), text);
        if (it == options.end())
            return refuse("not one of the range options: \"" + text + "\"");
        c.kind = CommandKind::Range;
        c.value = static_cast<std::int32_t>(it - options.begin());
        if (c.value > kMaxRangeIndexMax)
            return refuse("range index above " + std::to_string(kMaxRangeIndexMax));
    } else if (entity.rfind("threshold_", 0) == 0) {
        const std::string gateText = entity.substr(10);
        int gate = -1;
        const auto [end, ec] = std::from_chars(gateText.data(), gateText.data() + gateText.size(), gate);
        // Comparing with the number written back out refuses other spellings, such as 03, which
        // from_chars reads as 3; each gate so answers to one topic.
        if (gateText.empty() || ec != std::errc() || end != gateText.data() + gateText.size() || gate < 0
            || gate >= kGateCount || gateText != std::to_string(gate))
            return refuse("no such gate: " + gateText);
        const std::optional<double> v = number(0, kThresholdMax, "threshold");
        if (!v)
            return parse;
        // Both 12 and 12.0 pass and give 12; 12.5 is refused rather than rounded.
        if (*v != std::floor(*v))
            return refuse("a threshold is a whole number, not " + text);
        c.kind = CommandKind::Threshold;
        c.gate = gate;
        c.value = static_cast<std::int32_t>(*v);
    } else if (entity == "restart") {
        if (text != kPress)
            return refuse(std::string("a restart takes ") + kPress + ", not \"" + text + "\"");
        c.kind = CommandKind::Restart;
    } else {
        return refuse("no such command: " + entity);
    }
    parse.command = c;
    return parse;
}

// Works on its own copy, so the caller's settings stay as they were. The gate indexes the array
// unchecked and relies on the range check in parseCommand. A restart changes no setting and gives
// the values back as they came.
DeviceSettings withCommand(DeviceSettings values, const Command& command)
{
    switch (command.kind) {
    case CommandKind::AbsenceDelay: values.INACTIVE_FRAME_NUM = command.value; break;
    case CommandKind::Range: values.MAX_RANGE_IDX = command.value; break;
    case CommandKind::Threshold: values.threshold[static_cast<std::size_t>(command.gate)] = command.value; break;
    case CommandKind::Restart: break;
    }
    return values;
}

} // namespace vyrn::bridge
