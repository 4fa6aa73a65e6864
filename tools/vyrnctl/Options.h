// vyrnctl's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class Command { Help, Version, Ports, Apply, Read, Export, Monitor, Calibrate, Station };

struct Options
{
    Command command = Command::Help;
    std::string port;                // the first --port
    std::vector<std::string> ports;  // every --port, in the order given
    bool all = false;                // apply: every port where a module answers
    std::string portsDir;            // --all and station: the ports are the entries of this folder
    std::string settingsPath;        // apply and station: Setting.xml's values instead of appConfig.xml
    std::string logPath;             // station: the JSON-lines log
    std::optional<int> expect;       // apply: fail when fewer modules answer
    std::string operatorName;        // station: who runs it, in every record
    std::string batch;               // station: the production batch, in every record
    bool json = false;               // apply: one JSON object per module; monitor: per frame
    std::optional<std::int32_t> baud;
    std::string configPath;  // empty: appConfig.xml beside the program
    std::string outPath;     // empty: Setting.xml beside the program
    bool verify = false;
    bool trace = false;
    std::optional<std::int32_t> seconds;  // monitor: how long (default: until stopped); calibrate: 10
    std::string csvPath;                  // monitor: record every frame here
    bool save = false;                    // calibrate: store the proposed rows
};

// The options, or nothing with `error` set to a one-line reason.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string* error);

extern const char kUsage[];
