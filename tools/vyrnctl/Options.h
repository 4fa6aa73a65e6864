// SPDX-License-Identifier: Apache-2.0
// vyrnctl's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyrn::ctl {

enum class Command {
    Help,
    Version,
    Ports,
    Apply,
    Read,
    Export,
    Monitor,
    Calibrate,
    Station,
    Firmware,
    Restart,
    LineSpeed,
    DatabaseInit,
    Report,
    Bridge
};

struct Options
{
    Command command = Command::Help;
    std::string port;               // the first --port
    std::vector<std::string> ports; // every --port, in the order given
    bool all = false;               // apply: every port where a module answers
    std::string portsDir;           // --all and station: the ports are the entries of this folder
    std::string settingsPath;       // apply and station: Setting.xml's values instead of appConfig.xml
    std::string logPath;            // station: the JSON-lines log
    std::optional<int> expect;      // apply: fail when fewer modules answer
    std::string operatorName;       // station: who runs it, in every record
    std::string batch;              // station: the production batch, in every record
    bool json = false;              // apply: one JSON object per module; monitor: per frame
    std::optional<std::int32_t> baud;
    bool baudAuto = false;                // --baud auto: the protocol's speeds, 256000 first
    std::optional<std::int32_t> setSpeed; // line-speed --set: the module's new line speed
    std::string configPath;               // empty: appConfig.xml beside the program
    std::string outPath;                  // empty: Setting.xml beside the program
    bool verify = false;
    bool trace = false;
    std::optional<std::int32_t> seconds; // monitor: how long (default: until stopped); calibrate: 10
    std::string csvPath;                 // monitor: record every frame here
    bool save = false;                   // calibrate: store the proposed rows
    // firmware: the action (keygen, pack, info, update) and, for info, the image file
    std::vector<std::string> words;
    std::string keyPath;                    // pack: the secret key; info: a public key
    std::string bodyPath;                   // pack
    std::string imagePath;                  // update; pack writes --out
    std::optional<std::uint32_t> fwVersion; // pack
    std::optional<std::uint32_t> fwCounter; // pack
    std::uint16_t hardwareId = 0x4D31;      // pack
    std::string firmwarePath;               // station: update each module to this image first
    std::string stationId;                  // station: in every record (default: the host name)
    std::string lineId;                     // station: the production line, in every record
    std::string databaseUrl;                // station, database init, report: postgresql://USER@HOST[:PORT]/DB
    std::string passwordFile;               // the database's or the broker's password, alone on the file's first line
    std::string since;                      // report: records finished from this time on
    std::string htmlPath;                   // report: the page with charts
    std::string mqttUrl;                    // bridge: mqtt://HOST[:PORT] or mqtts://HOST[:PORT]
    std::string username;                   // bridge: the broker's login
    std::string tlsCa;                      // bridge: the authority that signed the broker's certificate
    std::string discoveryPrefix = "homeassistant";
    std::string topicPrefix = "vyrn";
    std::optional<std::int32_t> energySeconds; // bridge: publish the gate energies this often
};

// A set of commands, one bit each.
class CommandSet
{
public:
    constexpr CommandSet() = default;
    constexpr CommandSet(Command c) : m_bits(1u << static_cast<unsigned>(c)) {}
    constexpr CommandSet operator|(CommandSet other) const { return fromBits(m_bits | other.m_bits); }
    constexpr CommandSet without(CommandSet other) const { return fromBits(m_bits & ~other.m_bits); }
    constexpr bool has(Command c) const { return (m_bits & CommandSet(c).m_bits) != 0; }
    constexpr bool empty() const { return m_bits == 0; }

private:
    static constexpr CommandSet fromBits(unsigned bits)
    {
        CommandSet s;
        s.m_bits = bits;
        return s;
    }
    unsigned m_bits = 0;
};

// What completing an option's value offers in the shell.
enum class ValueHint {
    Text,
    Port,
    Words,
    File,
    Folder
};

// One option: how it is read, what it goes with, its --help lines and its shell completion.
struct OptionSpec
{
    std::string_view name;  // "--port"
    std::string_view value; // what it takes ("NAME"); empty for a switch
    CommandSet commands;    // the commands it goes with; none for --help and --version
    // Stores the value (or sets the switch); false with `error` set when the value is refused.
    bool (*store)(Options& o, const std::string& value, std::string* error);
    std::string_view help; // --help's description; each line after the first is indented
    ValueHint hint = ValueHint::Text;
    std::string_view hintArg = {}; // Words: the words offered; File: the extension, empty for any
    CommandSet hintOnly = {};      // Words offered only with these commands; none: with every one
    CommandSet unlisted = {};      // commands that take it although completion does not offer it
};

// One command: its word and its lines under "Commands:" in --help.
struct CommandSpec
{
    std::string_view word;
    Command command;
    std::string_view usage;
};

std::span<const OptionSpec> optionTable();
std::span<const CommandSpec> commandTable();

// The options, or nothing with `error` set to a one-line reason.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string* error);

// vyrnctl --help.
std::string usageText();

} // namespace vyrn::ctl
