// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnctl/Options.h"

#include "config/ModuleParameters.h"
#include "device/FirmwareImage.h"
#include "operations/Calibrate.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace vyrn::ctl {

using ops::kMaxCalibrationSeconds;
using ops::kMinCalibrationSeconds;

namespace {

// Takes a whole decimal number from 1 to 2147483647 and gives nullopt for all else: "0", "-5",
// "96x" (the x is left over at end) and "2147483648". The option handlers build on it and add
// their own upper limits.
std::optional<std::int32_t> parsePositive(const std::string& text)
{
    // strtoll sets errno on overflow but never clears it, so a value left by an earlier call would
    // make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    // Read as long long and compared afterwards, so a number too large for 32 bits is seen and
    // refused instead of being cut. long would not do, as it has 32 bits on Windows.
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end || errno != 0 || v < 1 || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

// The member is a template argument, so each flag gets a plain function with the signature shared
// by all handlers, and the option table can hold its address. The value is ignored: parseOptions
// passes an empty one for flags.
template <bool Options::*Flag>
bool setFlag(Options& o, const std::string&, std::string*)
{
    o.*Flag = true;
    return true;
}

// The same scheme for text options. The text is taken as it stands, and when an option is repeated
// the last value wins. parseOptions has refused empty values before this runs.
template <std::string Options::*Field>
bool setText(Options& o, const std::string& value, std::string*)
{
    o.*Field = value;
    return true;
}

// Repeating --port adds to the list, in the order given and with duplicates kept. Commands that
// take one port are held to it at the end of parseOptions, when the command is known.
bool addPort(Options& o, const std::string& value, std::string*)
{
    o.ports.push_back(value);
    return true;
}

// Leaves one of two states: baudAuto true with baud empty, or baudAuto false with a number. Each
// call sets both, so with "--baud 9600 --baud auto" the last one counts and no stale speed is left
// behind.
bool setBaud(Options& o, const std::string& value, std::string* error)
{
    o.baudAuto = value == "auto";
    if (o.baudAuto) {
        o.baud.reset();
        return true;
    }
    // The assignment is meant: baud takes the parsed result, and an empty result is the failure.
    if (!(o.baud = parsePositive(value)))
        *error = "not a speed in bit/s: " + value;
    return o.baud.has_value();
}

// A well-formed number is not enough: it also has to pass takesValue for the module's line speed
// parameter. The speeds in the message are written out by hand and have to follow that parameter's
// values.
bool setLineSpeed(Options& o, const std::string& value, std::string* error)
{
    o.setSpeed = parsePositive(value);
    const auto* row = config::parameterById(device::protocol::PARAM_LINE_SPEED);
    // The empty case is tested first, because setSpeed is dereferenced right after it. row is used
    // without a null test, which relies on the parameter table having an entry for
    // PARAM_LINE_SPEED.
    if (!o.setSpeed || !config::takesValue(*row, *o.setSpeed)) {
        *error = "not one of the module's line speeds (9600, 19200, 38400, 57600, 115200, 230400, 256000, "
                 "460800): "
                 + value;
        return false;
    }
    return true;
}

// Parsed into a local first, so o.expect changes only for a number in range: 4096 is taken, 4097
// is not.
bool setExpect(Options& o, const std::string& value, std::string* error)
{
    const std::optional<std::int32_t> n = parsePositive(value);
    if (!n || *n > 4096) {
        *error = "not a number of modules (1 to 4096): " + value;
        return false;
    }
    o.expect = *n;
    return true;
}

// The limit suits monitor; calibrate's narrower range cannot be tested here, since the command may
// come after the option, and is left to parseOptions. A refused value does stay in o, but the
// false result makes parseOptions drop the whole of o.
bool setSeconds(Options& o, const std::string& value, std::string* error)
{
    // A day at most: a longer run is a mistake, and the count stays far from overflow.
    o.seconds = parsePositive(value);
    if (!o.seconds || *o.seconds > 86400) {
        *error = "not a number of seconds (1 to 86400): " + value;
        return false;
    }
    return true;
}

// Shared by --version of firmware pack, --counter and --hardware. The field is passed by reference
// so that it can be a member of Options or a local, and what completes the message "not ...:
// value".
bool setFirmwareNumber(std::optional<std::uint32_t>& field, const std::string& value, const char* what,
                       std::string* error)
{
    field = device::firmware::parseVersionText(value);
    if (!field)
        *error = std::string("not ") + what + ": " + value;
    return field.has_value();
}

// The dot has to be refused before parsing, because setFirmwareNumber also reads dotted versions:
// "1.2.0" would otherwise be taken as the counter 66048.
bool setCounter(Options& o, const std::string& value, std::string* error)
{
    // A plain number: "1.2.3" is a version's form, not a counter's.
    if (value.find('.') != std::string::npos) {
        *error = "not a security counter (a 32-bit number): " + value;
        return false;
    }
    return setFirmwareNumber(o.fwCounter, value, "a security counter (a 32-bit number)", error);
}

// Parsed into a 32-bit local so that the range can be checked before narrowing. 0x14D31 is refused
// here; cast straight to 16 bits it would turn into 0x4D31, which is a valid id.
bool setHardware(Options& o, const std::string& value, std::string* error)
{
    std::optional<std::uint32_t> id;
    // The order matters: *id is read only after setFirmwareNumber has succeeded. Its message is
    // replaced by the one below, so every refusal reads the same and names the range.
    if (value.find('.') != std::string::npos || !setFirmwareNumber(id, value, "a hardware id", error) || *id > 0xFFFF) {
        *error = "not a hardware id (0 to 0xFFFF): " + value;
        return false;
    }
    o.hardwareId = static_cast<std::uint16_t>(*id);
    return true;
}

// These sets fill the column of the option table that tells which commands an option goes with.
// parseOptions compares it with the command given, so adding a set to a row is what permits the
// option there.
constexpr CommandSet kApply = Command::Apply;
constexpr CommandSet kStation = Command::Station;
constexpr CommandSet kRead = Command::Read;
constexpr CommandSet kExport = Command::Export;
constexpr CommandSet kMonitor = Command::Monitor;
constexpr CommandSet kCalibrate = Command::Calibrate;
// The two commands that watch the module's reports; they share --seconds and --config.
constexpr CommandSet kLive = kMonitor | kCalibrate;
constexpr CommandSet kRestart = Command::Restart;
constexpr CommandSet kLineSpeed = Command::LineSpeed;
constexpr CommandSet kLine = kRestart | kLineSpeed;
constexpr CommandSet kFirmware = Command::Firmware;
constexpr CommandSet kReport = Command::Report;
// The commands that may open the database. DatabaseInit is joined in directly, as a single command
// converts to a set.
constexpr CommandSet kDatabase = kStation | Command::DatabaseInit | kReport;

// What the system calls a port and where the program keeps its state.
#ifdef _WIN32
constexpr char kPortHelp[] = "serial port: COM3";
// Option help carries line breaks but no indentation: usageText splits it at each break and
// indents the pieces itself.
constexpr char kConfigHelp[] = "appConfig.xml to use (default: beside the program, or\n"
                               "%APPDATA%\\vyrntool\\ when installed; created when missing);\n"
                               "monitor takes its gate distance from it";
constexpr char kPortsDirHelp[] = "Linux only (a folder of links to ports): refused on Windows";
// The option stays in the table on Windows as well, so that parseOptions can refuse it with the
// reason instead of calling it unknown.
constexpr bool kPortsDirKnown = false;
// Command usage is printed exactly as written here, unlike option help, so the indentation and the
// final line break belong to the text. The Windows text differs from the other one by leaving out
// --ports-dir; any other change has to be made in both.
constexpr char kApplyUsage[] = "  apply --port NAME [--baud N] [--config FILE] [--verify]\n"
                               "                                          store and apply the configuration\n"
                               "  apply (--port NAME... | --all [--expect N]) [--settings FILE]\n"
                               "        [--verify] [--json]               configure several modules at once\n";
constexpr char kStationUsage[] = "  station --settings FILE --log FILE [--verify] [--port NAME...]\n"
                                 "          [--operator NAME] [--batch ID]  configure each module that is plugged in,\n"
                                 "          [--firmware IMAGE.vfw]          until interrupted; with --database its\n"
                                 "          [--station-id NAME]             records go to the plant's database too\n"
                                 "          [--line-id NAME]\n"
                                 "          [--database URL]\n";
#else
constexpr char kPortHelp[] = "serial port: ttyUSB0, or a path such as /dev/serial/by-id/...";
constexpr char kConfigHelp[] = "appConfig.xml to use (default: beside the program, or\n"
                               "~/.config/vyrntool/ when installed; created when missing);\n"
                               "monitor takes its gate distance from it";
constexpr char kPortsDirHelp[] = "take the ports from DIR (such as /dev/serial/by-id), not the port list";
// Lets --ports-dir through parseOptions' platform test; the tests of which command and which other
// options it goes with still apply.
constexpr bool kPortsDirKnown = true;
constexpr char kApplyUsage[] = "  apply --port NAME [--baud N] [--config FILE] [--verify]\n"
                               "                                          store and apply the configuration\n"
                               "  apply (--port NAME... | --all [--ports-dir DIR] [--expect N]) [--settings FILE]\n"
                               "        [--verify] [--json]               configure several modules at once\n";
// The counterpart of the Windows text above, with --ports-dir as the alternative to --port.
constexpr char kStationUsage[] = "  station --settings FILE --log FILE [--verify] [--port NAME... | --ports-dir DIR]\n"
                                 "          [--operator NAME] [--batch ID]  configure each module that is plugged in,\n"
                                 "          [--firmware IMAGE.vfw]          until interrupted; with --database its\n"
                                 "          [--station-id NAME]             records go to the plant's database too\n"
                                 "          [--line-id NAME]\n"
                                 "          [--database URL]\n";
#endif

constexpr CommandSet kBridge = Command::Bridge;

// Accepts "home/radar" and refuses "home/+", "/home", "home/" and "home//radar". The value must
// not be empty, as front() and back() are undefined on an empty string; parseOptions sees to that
// before it calls a handler.
bool setTopicPart(std::string& field, const std::string& value, std::string* error)
{
    // A level of its own in every topic: no wildcards, no empty levels.
    if (value.find_first_of("+#") != std::string::npos || value.front() == '/' || value.back() == '/'
        || value.find("//") != std::string::npos) {
        *error = "not a topic prefix: " + value;
        return false;
    }
    field = value;
    return true;
}

// Binds the shared check to one field, since the table needs a function that takes the whole
// Options. setTopicPrefix does the same for the other prefix.
bool setDiscoveryPrefix(Options& o, const std::string& value, std::string* error)
{
    return setTopicPart(o.discoveryPrefix, value, error);
}

bool setTopicPrefix(Options& o, const std::string& value, std::string* error)
{
    return setTopicPart(o.topicPrefix, value, error);
}

// The same range as --seconds but a field of its own, which stays empty when the option is not
// given.
bool setEnergySeconds(Options& o, const std::string& value, std::string* error)
{
    o.energySeconds = parsePositive(value);
    if (!o.energySeconds || *o.energySeconds > 86400) {
        *error = "not a number of seconds (1 to 86400): " + value;
        return false;
    }
    return true;
}

// In --help's order.
constexpr std::array kOptions = {
    OptionSpec{"--port", "NAME", kApply | kRead | kStation | kLive | kLine | kFirmware | kBridge, addPort, kPortHelp, ValueHint::Port},
    OptionSpec{"--baud", "N", kApply | kRead | kStation | kLive | kLine | kFirmware, setBaud, "line speed in bit/s (apply: the configuration's, read: 256000); auto:\n"
                                                                                              "try the module's speeds, 256000 first, and say which answered",
               ValueHint::Words,
               "auto 256000 115200 57600 9600",
               {},
               kStation},
    OptionSpec{"--set", "BPS", kLineSpeed, setLineSpeed,
               "line-speed: give the module this line speed (it answers at the old\n"
               "one, then at the new one; the port is opened again to check)",
               ValueHint::Words, "9600 19200 38400 57600 115200 230400 256000 460800"},
    OptionSpec{"--config", "FILE", kApply | kExport | kLive, setText<&Options::configPath>, kConfigHelp, ValueHint::File, "xml"},
    OptionSpec{"--out", "FILE", kExport | kFirmware, setText<&Options::outPath>,
               "where export writes (default: Setting.xml beside the program,\n"
               "or in the current folder when installed); firmware keygen: the\n"
               "folder for the keys; firmware pack: the image file",
               ValueHint::File, "xml"},
    OptionSpec{"--verify", "", kApply | kStation, setFlag<&Options::verify>,
               "apply and station: read every written value back and compare"},
    OptionSpec{"--settings", "FILE", kApply | kStation, setText<&Options::settingsPath>,
               "apply the values of an exported Setting.xml (appConfig.xml is not\n"
               "used); every value is checked before any port is opened",
               ValueHint::File, "xml"},
    OptionSpec{"--all", "", kApply, setFlag<&Options::all>,
               "every port there is; a port where no module answers counts as a\n"
               "failed module (exit 6); names of one device count once"},
    OptionSpec{"--expect", "N", kApply, setExpect, "apply --all: exit 6 when fewer than N modules answer"},
    OptionSpec{"--ports-dir", "DIR", kApply | kStation | kBridge, setText<&Options::portsDir>, kPortsDirHelp,
               ValueHint::Folder},
    OptionSpec{"--json", "", kApply | kMonitor | kFirmware | kReport, setFlag<&Options::json>,
               "apply: one JSON object per module on standard output, nothing else\n"
               "there; serial_number is null where the module has none; retries\n"
               "counts the requests sent again (answer lost or damaged);\n"
               "monitor: one JSON object per frame; firmware update: its outcome;\n"
               "report: the figures as JSON"},
    OptionSpec{"--key", "FILE", kFirmware, setText<&Options::keyPath>,
               "firmware pack: the secret key that signs; firmware info: a public\n"
               "key to check the signature with",
               ValueHint::File},
    OptionSpec{"--body", "FILE", kFirmware, setText<&Options::bodyPath>, "firmware pack: the firmware body", ValueHint::File},
    OptionSpec{"--image", "FILE", kFirmware, setText<&Options::imagePath>, "firmware update: the image file (.vfw)",
               ValueHint::File, "vfw"},
    OptionSpec{"--counter", "C", kFirmware, setCounter,
               "firmware pack: the image's security counter (a module refuses\n"
               "images below the counter of the firmware it confirmed)"},
    OptionSpec{"--hardware", "ID", kFirmware, setHardware, "firmware pack: the board (default 0x4D31)"},
    OptionSpec{"--firmware", "IMAGE", kStation, setText<&Options::firmwarePath>,
               "station: update every module whose firmware differs to this image\n"
               "before configuring it (a module not updated is not configured)",
               ValueHint::File, "vfw"},
    OptionSpec{"--log", "FILE", kStation, setText<&Options::logPath>,
               "station: append one JSON line per module, synced to the disk\n"
               "before its PASS or FAIL line is shown; one station per log",
               ValueHint::File},
    OptionSpec{"--operator", "NAME", kStation, setText<&Options::operatorName>,
               "station: who runs the station, in every record"},
    OptionSpec{"--batch", "ID", kStation | kReport, setText<&Options::batch>,
               "station: the production batch, in every record; report: that batch only"},
    OptionSpec{"--station-id", "NAME", kStation, setText<&Options::stationId>,
               "station: the station's name in every record (default: the host name)"},
    OptionSpec{"--line-id", "NAME", kStation, setText<&Options::lineId>,
               "station: the production line, in every record"},
    OptionSpec{"--database", "URL", kDatabase, setText<&Options::databaseUrl>,
               "postgresql://USER@HOST[:PORT]/DB: station: send every record there\n"
               "as well (the log stays the truth); the password comes from\n"
               "PGPASSFILE or --password-file, never from the address"},
    OptionSpec{"--password-file", "FILE", kDatabase | kBridge, setText<&Options::passwordFile>,
               "the database's password (station, database, report) or the broker's\n"
               "login password (bridge), alone on the first line of FILE",
               ValueHint::File},
    OptionSpec{"--since", "TIME", kReport, setText<&Options::since>,
               "report: records finished from TIME on (2026-12-01, or with a time)"},
    OptionSpec{"--html", "FILE", kReport, setText<&Options::htmlPath>,
               "report: also write a page with the figures as charts, which needs\n"
               "no network to be viewed",
               ValueHint::File, "html"},
    OptionSpec{"--seconds", "N", kLive, setSeconds,
               "monitor: stop after N s (default: at Ctrl-C); calibrate: measure\n"
               "N s, 5 to 120 (default 10)",
               // monitor runs for any length
               ValueHint::Words, "5 10 30 60 120", kCalibrate},
    OptionSpec{"--csv", "FILE", kMonitor, setText<&Options::csvPath>,
               "monitor: also write every frame to FILE as CSV; - writes the CSV\n"
               "alone to standard output; a terminal or serial port is refused",
               ValueHint::File, "csv"},
    OptionSpec{"--save", "", kCalibrate, setFlag<&Options::save>, "calibrate: store the rows in the configuration file"},
    OptionSpec{"--mqtt", "URL", kBridge, setText<&Options::mqttUrl>,
               "bridge: the broker, mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT]\n"
               "(TLS, 8883)"},
    OptionSpec{"--username", "NAME", kBridge, setText<&Options::username>, "bridge: the broker's login"},
    OptionSpec{"--tls-ca", "FILE", kBridge, setText<&Options::tlsCa>,
               "bridge: mqtts: the certificate authority of the broker's certificate\n"
               "(default: the system's)",
               ValueHint::File},
    OptionSpec{"--discovery-prefix", "TOPIC", kBridge, setDiscoveryPrefix,
               "bridge: where the controller reads discovery (default homeassistant)"},
    OptionSpec{"--topic-prefix", "TOPIC", kBridge, setTopicPrefix,
               "bridge: the first level of the states and commands (default vyrn)"},
    OptionSpec{"--energies", "N", kBridge, setEnergySeconds,
               "bridge: publish the sixteen gate energies every N s (default: never)"},
    OptionSpec{"--trace", "", kApply | kRead | kLive | kLine, setFlag<&Options::trace>,
               "print every frame sent (>) and received (<) on standard error;\n"
               "a request sent again is marked (retry: ...)"},
    OptionSpec{"--help", "", {}, nullptr, "show this text"},
    OptionSpec{"--version", "", {}, nullptr, "show the version"},
};

// In --help's order.
constexpr std::array kCommands = {
    CommandSpec{"ports", Command::Ports, "  ports                                   list the serial ports, one per line\n"},
    CommandSpec{"apply", Command::Apply,
                kApplyUsage},
    CommandSpec{"station", Command::Station,
                kStationUsage},
    CommandSpec{"database", Command::DatabaseInit,
                "  database init --database URL            make the table of station records\n"},
    CommandSpec{"report", Command::Report,
                "  report --database URL [--batch ID] [--since TIME] [--json | --html FILE]\n"
                "                                          modules, passes, failures and first-pass\n"
                "                                          yield per line, station and batch\n"},
    CommandSpec{"read", Command::Read, "  read --port NAME [--baud N]             show the values the module holds\n"},
    CommandSpec{"restart", Command::Restart,
                "  restart --port NAME [--baud N]          restart the module and wait until it answers\n"},
    CommandSpec{"line-speed", Command::LineSpeed,
                "  line-speed --port NAME [--baud N] [--set BPS]\n"
                "                                          show or change the module's line speed\n"},
    CommandSpec{"export", Command::Export, "  export [--config FILE] [--out FILE]     write Setting.xml\n"},
    CommandSpec{"firmware", Command::Firmware,
                "  firmware keygen --out DIR               make a signing key pair (keep the secret key safe)\n"
                "  firmware pack --key SECRET --body BODY --version V --counter C [--hardware ID]\n"
                "          --out IMAGE.vfw                 sign a firmware body into an image file\n"
                "  firmware info IMAGE.vfw [--key PUBLIC]  show an image's header; check its signature\n"
                "  firmware update --port NAME --image IMAGE.vfw [--json]\n"
                "                                          update the module's firmware (resumes an\n"
                "                                          interrupted transfer)\n"},
    CommandSpec{"monitor", Command::Monitor,
                "  monitor --port NAME [--seconds N] [--csv FILE] [--json] [--config FILE]\n"
                "                                          show every frame's presence and gate energies\n"},
    CommandSpec{"calibrate", Command::Calibrate,
                "  calibrate --port NAME [--seconds N] [--save] [--config FILE]\n"
                "                                          measure the empty room and propose the\n"
                "                                          ten threshold rows; --save stores them\n"},
    CommandSpec{"bridge", Command::Bridge,
                "  bridge --mqtt URL (--port NAME... | --ports-dir DIR) [--username NAME\n"
                "         --password-file FILE] [--tls-ca FILE] [--energies N]\n"
                "         [--discovery-prefix TOPIC] [--topic-prefix TOPIC]\n"
                "                                          publish every module to a home-automation\n"
                "                                          controller over MQTT, until interrupted\n"},
};

// Compares the whole name, so "--port=COM3" finds nothing: values come as a separate argument. The
// pointer leads into kOptions itself, which parseOptions relies on when it works out the row's
// index from it.
const OptionSpec* optionNamed(std::string_view name)
{
    const auto it = std::find_if(kOptions.begin(), kOptions.end(), [&](const OptionSpec& s) { return s.name == name; });
    // &*it makes a plain pointer of the iterator, which is a class type in some standard
    // libraries.
    return it == kOptions.end() ? nullptr : &*it;
}

// What each firmware action needs, and nothing it does not take.
std::optional<Options> checkFirmwareOptions(const Options& o, std::string* error)
{
    // The return type is spelled out because the reasons are returned straight from the function.
    // It takes a std::string since some of them are put together from the user's words.
    const auto refuse = [&](const std::string& reason) -> std::optional<Options> {
        *error = reason;
        return std::nullopt;
    };
    // The first bare word after "firmware" is the action and the rest are files: "firmware info
    // a.vfw" gives the action info and one file.
    const std::string action = o.words.empty() ? "" : o.words.front();
    // The empty case is kept apart because size() - 1 is unsigned and would wrap to a huge number
    // at zero.
    const std::size_t files = o.words.empty() ? 0 : o.words.size() - 1;
    if (action.empty())
        return refuse("firmware needs an action: keygen, pack, info or update");
    const bool packing = action == "pack", updating = action == "update";
    // Unknown actions end here, so the tests below can treat "none of the others" as keygen.
    if (action != "keygen" && !packing && action != "info" && !updating)
        return refuse("unknown firmware action: " + action + " (keygen, pack, info or update)");
    // info takes exactly one file and the others none. In the second message words.back() is the
    // surplus word, as there is at least one file by then.
    if (files != (action == "info" ? 1u : 0u))
        return refuse(action == "info" ? "firmware info takes one IMAGE.vfw" : "unexpected argument: " + o.words.back());
    // The option table knows only the command firmware as a whole. These tests share its options
    // out among the four actions, so that one given to the wrong action is refused and not
    // silently ignored.
    if ((!o.port.empty() || o.baud || !o.imagePath.empty()) && !updating)
        return refuse("--port, --baud and --image go with firmware update");
    if (o.json && !updating)
        return refuse("--json goes with firmware update");
    // hardwareId has no empty state, so a value other than the default stands for "given". The
    // number has to equal the default in Options: if that changed alone, every action but pack
    // would be refused here.
    if ((!o.bodyPath.empty() || o.fwVersion || o.fwCounter || o.hardwareId != 0x4D31) && !packing)
        return refuse("--body, --version, --counter and --hardware go with firmware pack");
    // pack signs with a secret key and info checks with a public one, both through the same
    // option; the other two actions use no key.
    if (!o.keyPath.empty() && !packing && action != "info")
        return refuse("--key goes with firmware pack and info");
    if (!o.outPath.empty() && (updating || action == "info"))
        return refuse("--out goes with firmware keygen and pack");
    // What is missing is reported only after what does not belong, so a misplaced option is named
    // first.
    if (action == "keygen" && o.outPath.empty())
        return refuse("firmware keygen needs --out DIR");
    if (packing && (o.keyPath.empty() || o.bodyPath.empty() || !o.fwVersion || !o.fwCounter || o.outPath.empty()))
        return refuse("firmware pack needs --key SECRET --body BODY --version V --counter C --out IMAGE.vfw");
    if (updating && (o.port.empty() || o.imagePath.empty()))
        return refuse("firmware update needs --port NAME and --image IMAGE.vfw");
    // Needed here because firmware is not among parseOptions' one-port commands: its other actions
    // take no port at all.
    if (updating && o.ports.size() > 1)
        return refuse("firmware update takes one --port");
    return o;
}

// The word has to match exactly; abbreviations are not taken. "database" already gives
// DatabaseInit, and parseOptions still insists on the "init" that follows.
std::optional<Command> commandNamed(std::string_view word)
{
    for (const CommandSpec& c : kCommands)
        if (c.word == word)
            return c.command;
    return std::nullopt;
}

} // namespace

// A view of the table the parser itself uses, in --help's order. The table lives as long as the
// program, so the span may be kept.
std::span<const OptionSpec> optionTable()
{
    return kOptions;
}

// The same kind of view for the commands; its usage strings are the ones that usageText prints.
std::span<const CommandSpec> commandTable()
{
    return kCommands;
}

// Commands and options are taken from the tables the parser reads, so a new row shows up in the
// help without further work. The heading and the exit statuses are plain text and have to be kept
// up by hand.
std::string usageText()
{
    std::string text = "Usage: vyrnctl COMMAND [options]\n"
                       "Configures a VyrnM1 presence radar module over a serial port.\n"
                       "\n"
                       "Commands:\n";
    for (const CommandSpec& c : kCommands)
        text += c.usage;
    text += "\nOptions:\n";
    constexpr std::size_t kColumn = 16; // where the descriptions start, after the indent
    for (const OptionSpec& s : kOptions) {
        std::string left = std::string(s.name);
        if (!s.value.empty())
            left += " " + std::string(s.value);
        // Pads to the column where the descriptions start, but always leaves one space at least.
        // "--port NAME" has 11 characters and is filled to 16; "--discovery-prefix TOPIC" has 24
        // and becomes 25, so its first help line starts further right.
        left.resize(std::max(left.size() + 1, kColumn), ' ');
        std::string_view help = s.help;
        // One pass for each line of help: the first stands beside the option's name, the later
        // ones behind blanks of the same column.
        for (bool first = true; !help.empty(); first = false) {
            // The last line has no line break, so find returns npos, which min turns into the
            // length of what is left.
            const std::size_t end = std::min(help.find('\n'), help.size());
            text += "  " + (first ? left : std::string(kColumn, ' ')) + std::string(help.substr(0, end)) + "\n";
            // Drops the line and its break. For "ab\ncd" the first pass removes 3 characters; in
            // the second, end + 1 is 3 but only 2 are left, and min keeps remove_prefix from going
            // past the end, which would be undefined.
            help.remove_prefix(std::min(end + 1, help.size()));
        }
    }
    // The numbers are written out and not built from the EXIT constants, so a new or changed
    // status has to be entered here too.
    text += "\n"
            "Exit status: 0 done, 1 other failure, 2 bad command line, 3 no such port,\n"
            "4 no permission to open the port, 5 port in use, 6 the module does not answer,\n"
            "7 the module refused a write, 8 a value read back differs, 9 a file cannot be written,\n"
            "10 the serial port failed (speed not taken, unplugged), 11 the command did its work\n"
            "but its standard output could not be written (a closed pipe), 12 the --settings file\n"
            "cannot be read or holds a value the module does not take (nothing is written),\n"
            "13 calibrate: the field was not empty while measuring (presence, or one gate far above\n"
            "the other gates' background): nothing is stored; measure again with the field empty,\n"
            "14 the module did not leave configuration mode (power it again),\n"
            "15 firmware: the image is malformed or refused (another board, a downgrade, too large,\n"
            "a key the module does not trust): nothing changed, 16 firmware: the transfer was\n"
            "interrupted, the module runs its old firmware and an update again resumes it,\n"
            "17 firmware: the new firmware started but was not confirmed; the old one runs.\n"
            "bridge: 2 a broker URL that does not parse, 3 the broker refused the login.\n"
            "With several modules the status is 0 only when every one succeeded, else the most\n"
            "severe of their statuses, in this order (most severe first): 8, 14, 7, 10, 1, 6, 5, 4,\n"
            "3; a module that may hold wrong values or not detect outranks one never written.\n";
    return text;
}

// Works in two stages: the loop stores the arguments from left to right, then the tests below
// judge combinations, which need the command and all the options. nullopt means refused, with the
// reason in *error, which is written without a null test and so must point to a string.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string* error)
{
    Options o;
    std::optional<Command> command;
    // The command as the user typed it, for messages. For database it also keeps track of
    // progress: "database" until init has been read, "database init" after that.
    std::string commandWord;
    // One mark per row of kOptions. Whether an option suits the command is decided after the loop,
    // as "--port COM3 read" is as good as "read --port COM3".
    std::array<bool, kOptions.size()> given{};
    for (int i = 1; i < argc; ++i) {
        // The string_view makes this compare the characters and not the pointers. -h is the only
        // short form; any other word with a single dash is treated as a bare word below.
        const std::string arg = argv[i] == std::string_view("-h") ? "--help" : argv[i];
        // rfind with position 0 looks at the start of the word only, so a "--" further inside does
        // not make it an option.
        if (arg.rfind("--", 0) != 0) {
            // Bare words after firmware are only collected; checkFirmwareOptions sorts them into
            // action and file once everything has been read.
            if (command == Command::Firmware) {
                o.words.push_back(arg);
                continue;
            }
            // Applies to the first bare word after "database" only. Once commandWord has become
            // "database init", a further word falls through to the "unexpected argument" below.
            if (command == Command::DatabaseInit && commandWord == "database") {
                if (arg != "init") {
                    *error = "database takes init: " + arg;
                    return std::nullopt;
                }
                commandWord = "database init";
                continue;
            }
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
        // firmware pack's --version takes the image's version; alone it is vyrnctl's.
        if (command == Command::Firmware && arg == "--version" && i + 1 < argc) {
            // Has to come before the table lookup, where --version ends parsing with the program's
            // own version. "1.2.0", 66048 and 0x00010200 are one and the same: 1 * 65536 + 2 * 256
            // + 0. It works only after the word firmware; as the last argument, with no value
            // behind it, --version falls through to the lookup.
            if (!setFirmwareNumber(o.fwVersion, argv[++i], "a firmware version (0x00010200, 66048 or 1.2.0)", error))
                return std::nullopt;
            // Not marked in given: the row of --version names no command, so the check after the
            // loop would refuse it.
            continue;
        }
        const OptionSpec* spec = optionNamed(arg);
        if (!spec) {
            *error = "unknown option: " + arg;
            return std::nullopt;
        }
        if (!spec->store) {
            // --help and --version stand alone: whatever else is there is not looked at.
            Options alone;
            // A fresh Options is returned, so whatever earlier arguments stored is dropped and
            // none of the tests for missing options can get in the way of the help.
            alone.command = spec->name == "--version" ? Command::Version : Command::Help;
            return alone;
        }
        std::string value;
        // A row without a value name is a flag: nothing is consumed, and its handler gets an empty
        // string.
        if (!spec->value.empty()) {
            // The next argument is taken whatever it looks like, which is what lets "--csv -"
            // work. The bound is tested before argv is read, and an empty value is refused here
            // for all handlers; setTopicPart depends on that.
            if (i + 1 >= argc || (value = argv[++i]).empty()) {
                *error = arg + " needs a value";
                return std::nullopt;
            }
        }
        if (!spec->store(o, value, error))
            return std::nullopt;
        // spec points into kOptions, so its distance from the start is the row's index, the same
        // one the check after the loop uses.
        given[spec - kOptions.data()] = true;
    }
    if (!command) {
        *error = "no command given";
        return std::nullopt;
    }
    // The word is still plain "database" when no init followed it.
    if (commandWord == "database") {
        *error = "database needs init";
        return std::nullopt;
    }
    o.command = *command;
    // port is the first of ports, for code that deals with one module. It is filled only here, so
    // the handlers cannot rely on it.
    if (!o.ports.empty())
        o.port = o.ports.front();
    // "export --port COM3" is refused here, as export is not in the set of --port. This comes
    // before the tests below, so they need to consider only options the command takes.
    for (std::size_t k = 0; k < kOptions.size(); ++k) {
        if (given[k] && !kOptions[k].commands.has(o.command)) {
            *error = std::string(kOptions[k].name) + " does not go with " + commandWord;
            return std::nullopt;
        }
    }
    // Returns nullopt, which turns into the empty result at each return. It takes fixed texts
    // only; messages with values in them are put together on the spot.
    const auto refuse = [&](const char* reason) {
        *error = reason;
        return std::nullopt;
    };
    // setSeconds has let through anything up to a day, as monitor may run that long. Without
    // --seconds nothing is tested, and runCalibrate uses its default.
    if (o.command == Command::Calibrate && o.seconds
        && (*o.seconds < kMinCalibrationSeconds || *o.seconds > kMaxCalibrationSeconds)) {
        *error = "calibrate measures " + std::to_string(kMinCalibrationSeconds) + " to "
                 + std::to_string(kMaxCalibrationSeconds) + " s, not " + std::to_string(*o.seconds);
        return std::nullopt;
    }
    // The commands that work on exactly one module; the two tests below refuse several ports and
    // then none. apply, station, bridge and firmware have rules of their own further on.
    const bool onePort = o.command == Command::Read || o.command == Command::Monitor || o.command == Command::Calibrate
                         || o.command == Command::Restart || o.command == Command::LineSpeed;
    if (onePort && o.ports.size() > 1)
        return refuse("this command takes one --port");
    if (onePort && o.port.empty())
        return refuse("--port NAME is needed");
    // Together with the next test this makes apply take either named ports or --all, never both
    // and never neither.
    if (o.command == Command::Apply && o.port.empty() && !o.all)
        return refuse("--port NAME or --all is needed");
    if (o.command == Command::Apply && !o.ports.empty() && o.all)
        return refuse("--port and --all do not go together");
    // Tested for every command, and ahead of the rules on combinations, so that a Windows user
    // learns the real reason first.
    if (!o.portsDir.empty() && !kPortsDirKnown)
        return refuse("--ports-dir names a folder of links to ports, which Windows has not: give --port COM3 or --all");
    // Only for apply: there the folder replaces the list that --all goes through. station and
    // bridge take --ports-dir by itself.
    if (o.command == Command::Apply && !o.portsDir.empty() && !o.all)
        return refuse("--ports-dir goes with --all");
    // A number to expect has a meaning only when the ports are searched for; with --port the
    // modules are already named.
    if (o.expect && !o.all)
        return refuse("--expect goes with --all");
    // The other commands that take --trace are all held to one port above, so apply is the only
    // one that needs this test.
    if (o.command == Command::Apply && o.trace && (o.ports.size() > 1 || o.all || o.json))
        return refuse("--trace goes with one --port only");
    // Only "-" collides: with a file name, --json on standard output and the CSV in the file work
    // side by side.
    if (o.csvPath == "-" && o.json)
        return refuse("--csv - and --json both write to standard output");
    // Only apply takes both options, and it gets its values either from an exported Setting.xml or
    // from appConfig.xml.
    if (!o.settingsPath.empty() && !o.configPath.empty())
        return refuse("--settings and --config do not go together");
    if (o.command == Command::Station && (o.settingsPath.empty() || o.logPath.empty()))
        return refuse("station needs --settings FILE and --log FILE");
    // Neither of the two is required: a station started without --port and --ports-dir passes.
    if (o.command == Command::Station && !o.ports.empty() && !o.portsDir.empty())
        return refuse("--port and --ports-dir do not go together");
    // firmware leaves here, since what it needs depends on the action. port has been filled by
    // now, which the tests for update rely on.
    if (o.command == Command::Firmware)
        return checkFirmwareOptions(o, error);
    if ((o.command == Command::DatabaseInit || o.command == Command::Report) && o.databaseUrl.empty())
        return refuse("--database URL is needed");
    // Only report takes both: its figures go out as JSON or into a page, as its usage line says.
    if (o.json && !o.htmlPath.empty())
        return refuse("--json and --html do not go together");
    if (o.command == Command::Bridge && o.mqttUrl.empty())
        return refuse("bridge needs --mqtt URL");
    if (o.command == Command::Bridge && o.ports.empty() && o.portsDir.empty())
        return refuse("bridge needs --port NAME or --ports-dir DIR");
    // Limited to bridge because station, database and report use --password-file for the database,
    // where the user is part of the URL and --username is not taken.
    if (o.command == Command::Bridge && !o.passwordFile.empty() && o.username.empty())
        return refuse("--password-file goes with --username");
    return o;
}

} // namespace vyrn::ctl
