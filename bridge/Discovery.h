// SPDX-License-Identifier: Apache-2.0
// What a home-automation controller receives: the topics of each module's entities, their
// discovery configurations and their plain state payloads, and the commands read back from
// the command topics. Pure: values in, topics and payloads out.
#pragma once

#include "config/ModuleParameters.h"
#include "device/Report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::bridge {

struct Naming
{
    std::string discoveryPrefix = "homeassistant";
    std::string topicPrefix = "vyrn";
};

struct Message
{
    std::string topic;
    std::string payload;
    bool operator==(const Message&) const = default;
};

// What a module said of itself, as the controller's device shows it.
struct ModuleFacts
{
    std::string id; // the serial number in decimal; a name made from the port without one
    std::uint16_t protocolVersion = 0;
    std::uint32_t firmwareVersion = 0;
};

inline constexpr std::uint16_t kRestartProtocol = 4; // the first version with RESTART
inline constexpr const char* kOnline = "online";
inline constexpr const char* kOffline = "offline";
inline constexpr const char* kBirthOnline = "online"; // the controller's birth message
inline constexpr std::size_t kMaxCommandBytes = 32;   // longer than any value or option

// The id a module goes by: its serial number, else one made from its port's path.
std::string moduleId(const std::optional<std::uint32_t>& serialNumber, const std::string& portPath);

std::string bridgeAvailabilityTopic(const Naming& naming);
std::string birthTopic(const Naming& naming);
// <topic prefix>/<module>/<entity>: states and the module's availability ("availability").
std::string stateTopic(const Naming& naming, const std::string& module, const std::string& entity);
// Every command topic of every module, to subscribe to.
std::string commandFilter(const Naming& naming);

// Every entity's retained discovery configuration for one module.
std::vector<Message> discoveryMessages(const Naming& naming, const ModuleFacts& module);

// The states of the values the module holds: absence delay, farthest range, thresholds.
std::vector<Message> valueMessages(const Naming& naming, const std::string& module,
                                   const config::DeviceSettings& values);
// Presence and the nearest detecting gate's distance ("None" when no gate detects).
Message occupancyMessage(const Naming& naming, const std::string& module, const RadarReport& report);
Message distanceMessage(const Naming& naming, const std::string& module, const RadarReport& report);
// The sixteen gate energies of an engineering report.
std::vector<Message> energyMessages(const Naming& naming, const std::string& module, const RadarReport& report);

// The farthest range choices the select offers, in metres as the window shows them; the
// n-th is range index n.
std::vector<std::string> rangeOptions();
// The distance of `gate` in metres: the middle of the gate.
double gateDistanceMetres(int gate);

enum class CommandKind {
    AbsenceDelay,
    Range,
    Threshold,
    Restart
};

struct Command
{
    std::string module;
    CommandKind kind = CommandKind::AbsenceDelay;
    int gate = 0;           // Threshold
    std::int32_t value = 0; // in the module's units: frames, range index, threshold
};

struct CommandParse
{
    std::optional<Command> command;
    std::string reason; // why not, when there is none
};

// The command a message on a command topic asks for, checked against the parameter table's
// limits; a topic that is no command topic, a payload too long, junk or out of range gives
// the reason instead.
CommandParse parseCommand(const Naming& naming, const std::string& topic, const std::string& payload);

// `values` with `command` applied (not Restart).
config::DeviceSettings withCommand(config::DeviceSettings values, const Command& command);

} // namespace vyrn::bridge
