#include "tools/vyrnctl/Options.h"

#include "operations/Calibrate.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

const char kUsage[] =
    "Usage: vyrnctl COMMAND [options]\n"
    "Configures a VyrnM1 presence radar module over a serial port.\n"
    "\n"
    "Commands:\n"
    "  ports                                   list the serial ports, one per line\n"
    "  apply --port NAME [--baud N] [--config FILE] [--verify]\n"
    "                                          store and apply the configuration\n"
    "  apply (--port NAME... | --all [--ports-dir DIR] [--expect N]) [--settings FILE]\n"
    "        [--verify] [--json]               configure several modules at once\n"
    "  station --settings FILE --log FILE [--verify] [--port NAME... | --ports-dir DIR]\n"
    "          [--operator NAME] [--batch ID]  configure each module that is plugged in,\n"
    "                                          until interrupted\n"
    "  read --port NAME [--baud N]             show the values the module holds\n"
    "  export [--config FILE] [--out FILE]     write Setting.xml\n"
    "  monitor --port NAME [--seconds N] [--csv FILE] [--json] [--config FILE]\n"
    "                                          show every frame's presence and gate energies\n"
    "  calibrate --port NAME [--seconds N] [--save] [--config FILE]\n"
    "                                          measure the empty room and propose the\n"
    "                                          ten threshold rows; --save stores them\n"
    "\n"
    "Options:\n"
    "  --port NAME     serial port: ttyUSB0, or a path such as /dev/serial/by-id/...\n"
    "  --baud N        line speed in bit/s (apply: the configuration's, read: 256000)\n"
    "  --config FILE   appConfig.xml to use (default: beside the program, or\n"
    "                  ~/.config/vyrntool/ when installed; created when missing);\n"
    "                  monitor takes its gate distance from it\n"
    "  --out FILE      where export writes (default: Setting.xml beside the program,\n"
    "                  or in the current folder when installed)\n"
    "  --verify        apply and station: read every written value back and compare\n"
    "  --settings FILE apply the values of an exported Setting.xml (appConfig.xml is not\n"
    "                  used); every value is checked before any port is opened\n"
    "  --all           every port there is; a port where no module answers counts as a\n"
    "                  failed module (exit 6); names of one device count once\n"
    "  --expect N      apply --all: exit 6 when fewer than N modules answer\n"
    "  --ports-dir DIR take the ports from DIR (such as /dev/serial/by-id), not the port list\n"
    "  --json          apply: one JSON object per module on standard output, nothing else\n"
    "                  there; serial_number is null where the module has none; retries\n"
    "                  counts the requests sent again (answer lost or damaged);\n"
    "                  monitor: one JSON object per frame\n"
    "  --log FILE      station: append one JSON line per module, synced to the disk\n"
    "                  before its PASS or FAIL line is shown; one station per log\n"
    "  --operator NAME station: who runs the station, in every record\n"
    "  --batch ID      station: the production batch, in every record\n"
    "  --seconds N     monitor: stop after N s (default: at Ctrl-C); calibrate: measure\n"
    "                  N s, 5 to 120 (default 10)\n"
    "  --csv FILE      monitor: also write every frame to FILE as CSV; - writes the CSV\n"
    "                  alone to standard output; a terminal or serial port is refused\n"
    "  --save          calibrate: store the rows in the configuration file\n"
    "  --trace         print every frame sent (>) and received (<) on standard error;\n"
    "                  a request sent again is marked (retry: ...)\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Exit status: 0 done, 1 other failure, 2 bad command line, 3 no such port,\n"
    "4 no permission to open the port, 5 port in use, 6 the module does not answer,\n"
    "7 the module refused a write, 8 a value read back differs, 9 a file cannot be written,\n"
    "10 the serial port failed (speed not taken, unplugged), 11 the command did its work\n"
    "but its standard output could not be written (a closed pipe), 12 the --settings file\n"
    "cannot be read or holds a value the module does not take (nothing is written),\n"
    "13 calibrate: the field was not empty while measuring (presence, or one gate far above\n"
    "the other gates' background): nothing is stored; measure again with the field empty,\n"
    "14 the module did not leave configuration mode (power it again).\n"
    "With several modules the status is 0 only when every one succeeded, else the most\n"
    "severe of their statuses, in this order (most severe first): 8, 14, 7, 10, 1, 6, 5, 4,\n"
    "3; a module that may hold wrong values or not detect outranks one never written.\n";

namespace {

std::optional<Command> commandNamed(const std::string& name)
{
    if (name == "ports")
        return Command::Ports;
    if (name == "apply")
        return Command::Apply;
    if (name == "read")
        return Command::Read;
    if (name == "export")
        return Command::Export;
    if (name == "monitor")
        return Command::Monitor;
    if (name == "calibrate")
        return Command::Calibrate;
    if (name == "station")
        return Command::Station;
    return std::nullopt;
}

std::optional<std::int32_t> parseBaud(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end || errno != 0 || v < 1 || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

// Which options each command takes.
bool allowed(Command c, const std::string& option)
{
    const bool live = c == Command::Monitor || c == Command::Calibrate;
    if (option == "--trace")
        return c == Command::Apply || c == Command::Read || live;
    if (option == "--port" || option == "--baud")
        return c == Command::Apply || c == Command::Read || c == Command::Station || live;
    if (option == "--seconds")
        return live;
    if (option == "--csv")
        return c == Command::Monitor;
    if (option == "--save")
        return c == Command::Calibrate;
    if (option == "--config")
        return c == Command::Apply || c == Command::Export || c == Command::Calibrate || c == Command::Monitor;
    if (option == "--verify" || option == "--settings" || option == "--ports-dir")
        return c == Command::Apply || c == Command::Station;
    if (option == "--json")
        return c == Command::Apply || c == Command::Monitor;
    if (option == "--all")
        return c == Command::Apply;
    if (option == "--log" || option == "--operator" || option == "--batch")
        return c == Command::Station;
    if (option == "--expect")
        return c == Command::Apply;
    if (option == "--out")
        return c == Command::Export;
    return false;
}

} // namespace

std::optional<Options> parseOptions(int argc, const char* const* argv, std::string* error)
{
    Options o;
    std::optional<Command> command;
    std::string commandWord;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return Options{};
        if (arg == "--version") {
            o.command = Command::Version;
            return o;
        }
        if (arg.rfind("--", 0) != 0) {
            if (command) {
                *error = "unexpected argument: " + arg;
                return std::nullopt;
            }
            command = commandNamed(arg);
            commandWord = arg;
            if (!command) {
                *error = "unknown command: " + arg;
                return std::nullopt;
            }
            continue;
        }
        if (arg == "--verify" || arg == "--trace" || arg == "--all" || arg == "--json" || arg == "--save") {
            (arg == "--verify" ? o.verify : arg == "--trace" ? o.trace : arg == "--all" ? o.all
                                           : arg == "--json" ? o.json : o.save) = true;
            continue;
        }
        if (arg != "--port" && arg != "--baud" && arg != "--config" && arg != "--out" && arg != "--settings"
            && arg != "--log" && arg != "--ports-dir" && arg != "--seconds" && arg != "--csv" && arg != "--expect"
            && arg != "--operator" && arg != "--batch") {
            *error = "unknown option: " + arg;
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            *error = arg + " needs a value";
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (value.empty()) {
            *error = arg + " needs a value";
            return std::nullopt;
        }
        if (arg == "--port")
            o.ports.push_back(value);
        else if (arg == "--settings")
            o.settingsPath = value;
        else if (arg == "--log")
            o.logPath = value;
        else if (arg == "--ports-dir")
            o.portsDir = value;
        else if (arg == "--config")
            o.configPath = value;
        else if (arg == "--out")
            o.outPath = value;
        else if (arg == "--csv")
            o.csvPath = value;
        else if (arg == "--operator")
            o.operatorName = value;
        else if (arg == "--batch")
            o.batch = value;
        else if (arg == "--expect") {
            const std::optional<std::int32_t> n = parseBaud(value);
            if (!n || *n > 4096) {
                *error = "not a number of modules (1 to 4096): " + value;
                return std::nullopt;
            }
            o.expect = *n;
        }
        else if (arg == "--seconds") {
            // A day at most: a longer run is a mistake, and the count stays far from overflow.
            o.seconds = parseBaud(value);
            if (!o.seconds || *o.seconds > 86400) {
                *error = "not a number of seconds (1 to 86400): " + value;
                return std::nullopt;
            }
        }
        else if (!(o.baud = parseBaud(value))) {
            *error = "not a speed in bit/s: " + value;
            return std::nullopt;
        }
    }
    if (!command) {
        *error = "no command given";
        return std::nullopt;
    }
    o.command = *command;
    if (!o.ports.empty())
        o.port = o.ports.front();
    const auto check = [&](bool given, const char* option) {
        if (given && !allowed(o.command, option))
            *error = std::string(option) + " does not go with " + commandWord;
        return error->empty();
    };
    error->clear();
    if (!check(!o.port.empty(), "--port") || !check(o.baud.has_value(), "--baud")
        || !check(!o.configPath.empty(), "--config") || !check(!o.outPath.empty(), "--out")
        || !check(o.verify, "--verify") || !check(o.trace, "--trace") || !check(o.all, "--all")
        || !check(o.json, "--json") || !check(!o.settingsPath.empty(), "--settings")
        || !check(!o.logPath.empty(), "--log") || !check(!o.portsDir.empty(), "--ports-dir")
        || !check(o.seconds.has_value(), "--seconds") || !check(!o.csvPath.empty(), "--csv")
        || !check(o.save, "--save") || !check(o.expect.has_value(), "--expect")
        || !check(!o.operatorName.empty(), "--operator") || !check(!o.batch.empty(), "--batch"))
        return std::nullopt;
    const auto refuse = [&](const char* reason) {
        *error = reason;
        return std::nullopt;
    };
    if (o.command == Command::Calibrate && o.seconds
        && (*o.seconds < kMinCalibrationSeconds || *o.seconds > kMaxCalibrationSeconds)) {
        *error = "calibrate measures " + std::to_string(kMinCalibrationSeconds) + " to "
                 + std::to_string(kMaxCalibrationSeconds) + " s, not " + std::to_string(*o.seconds);
        return std::nullopt;
    }
    const bool onePort = o.command == Command::Read || o.command == Command::Monitor || o.command == Command::Calibrate;
    if (onePort && o.ports.size() > 1)
        return refuse("this command takes one --port");
    if (onePort && o.port.empty())
        return refuse("--port NAME is needed");
    if (o.command == Command::Apply && o.port.empty() && !o.all)
        return refuse("--port NAME or --all is needed");
    if (o.command == Command::Apply && !o.ports.empty() && o.all)
        return refuse("--port and --all do not go together");
    if (o.command == Command::Apply && !o.portsDir.empty() && !o.all)
        return refuse("--ports-dir goes with --all");
    if (o.expect && !o.all)
        return refuse("--expect goes with --all");
    if (o.command == Command::Apply && o.trace && (o.ports.size() > 1 || o.all || o.json))
        return refuse("--trace goes with one --port only");
    if (o.csvPath == "-" && o.json)
        return refuse("--csv - and --json both write to standard output");
    if (!o.settingsPath.empty() && !o.configPath.empty())
        return refuse("--settings and --config do not go together");
    if (o.command == Command::Station && (o.settingsPath.empty() || o.logPath.empty()))
        return refuse("station needs --settings FILE and --log FILE");
    if (o.command == Command::Station && !o.ports.empty() && !o.portsDir.empty())
        return refuse("--port and --ports-dir do not go together");
    return o;
}
