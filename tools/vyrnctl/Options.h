// vyrnctl's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class Command { Help, Version, Ports, Apply, Read, Export, Monitor, Calibrate };

struct Options
{
    Command command = Command::Help;
    std::string port;
    std::optional<std::int32_t> baud;
    std::string configPath;  // empty: appConfig.xml beside the program
    std::string outPath;     // empty: Setting.xml beside the program
    bool verify = false;
    bool trace = false;
    std::optional<std::int32_t> seconds;  // monitor: how long (default: until stopped); calibrate: 10
    std::string csvPath;                  // monitor: record every frame here
    bool json = false;                    // monitor: one JSON object per frame
    bool save = false;                    // calibrate: store the proposed rows
};

// The options, or nothing with `error` set to a one-line reason.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string* error);

extern const char kUsage[];
