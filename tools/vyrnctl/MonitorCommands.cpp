// SPDX-License-Identifier: Apache-2.0
// vyrnctl monitor and calibrate: the module's frames as they come, and a threshold table
// measured from the empty room.
#include "tools/vyrnctl/Commands.h"

#include "config/AppConfigRecord.h"
#include "device/Protocol.h"
#include "files/AppConfigFile.h"
#include "operations/Calibrate.h"
#include "operations/Monitor.h"
#include "operations/ReadBack.h"
#include "support/SafeFile.h"
#include "support/System.h"
#include "tools/vyrnctl/Console.h"
#include "tools/vyrnctl/ExitCodes.h"
#include "operations/ModuleJson.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

using vyrn::device::protocol::kNoGate;

namespace vyrn::ctl {

using config::CalibrationProposal;
using config::DeviceSettings;
using config::GateBounds;
using config::GateSpan;
using config::LoadAppConfig;
using config::RadarConfig;
using config::ShownFromLevel;
using config::kLevelCount;
using files::AppConfigDocument;
using ops::collectMaxima;
using ops::kRecorderHeader;
using ops::CollectOutcome;
using ops::CollectResult;
using ops::EXIT_FAILURE_OTHER;
using ops::EXIT_FIELD_NOT_EMPTY;
using ops::EXIT_FILE_NOT_WRITTEN;
using ops::EXIT_OK;
using ops::EXIT_USAGE;
using ops::FieldCheck;
using ops::JsonSpacing;
using ops::ModuleConnection;
using ops::MonitorStart;
using ops::ReadBackResult;
using ops::readModuleValues;
using ops::Recorder;
using ops::recorderRow;
using ops::startMonitor;
using ops::stopMonitor;
using ops::storeThresholdTable;
using ops::exitCodeFor;
using ops::jsonLine;
using ops::kDefaultCalibrationSeconds;
using ops::kOccupiedFactor;
using support::pathFromUtf8;
using support::pathText;

namespace {

using Clock = std::chrono::steady_clock;

using device::protocol::kDefaultSpeed;
constexpr auto kQuietWarning = std::chrono::seconds(3); // ten frames and more without a report
// Upper limit of one wait for data, so the loop in runMonitor looks at g_stop, the end time and
// the connection about ten times a second even when the module is silent.
constexpr int kWaitSliceMs = 100;

// Set by the signal handler, polled by runMonitor's loop and handed to collectMaxima in
// runCalibrate. Nothing here sets it back to false: a stop asked for once holds until the program
// ends.
std::atomic<bool> g_stop{false};

// Does no more than store a flag, because a signal may arrive in the middle of printf or an
// allocation. The loops that poll the flag do the actual stopping, in ordinary code.
extern "C" void requestStop(int)
{
    g_stop = true;
}

// Turns a device error into the process's exit status. It returns that status, so a command can
// end with "return failDevice(...)".
int failDevice(const RadarDeviceError& error)
{
    return fail(exitCodeFor(error.code), error.message);
}

// The gate distance the window draws with, from the same appConfig.xml.
bool readGateDistance(const Options& o, double* metres)
{
    std::optional<AppConfigDocument> file;
    // On failure *metres is left as it was, so the caller may use it only after true.
    if (openConfigFile(o, file) != EXIT_OK)
        return false;
    RadarConfig config;
    LoadAppConfig(*file, config);
    *metres = config.DetectGateDistance;
    return true;
}

std::string gateText(std::uint8_t gate, double gateMetres)
{
    // kNoGate is a marker and not a gate number, so it has to be caught before GateBounds works
    // out a span from it.
    if (gate == kNoGate)
        return "none";
    const GateSpan span = GateBounds(gate, gateMetres);
    char text[48];
    std::snprintf(text, sizeof text, "%u (%.2f-%.2f m)", gate, span.lower, span.upper);
    return text;
}

std::string humanLine(const RadarReport& r, double seconds, double gateMetres)
{
    // The padded fields keep the columns aligned from line to line: 12.34 s prints as "    12.3
    // s", and "absent" takes as many places as "present". The energies follow outside this buffer,
    // as their number of digits varies.
    char head[96];
    std::snprintf(head, sizeof head, "%8.1f s  %-9s  nearest gate %-17s", seconds,
                  r.presence ? "present" : "absent", gateText(r.nearestGate, gateMetres).c_str());
    std::string line = head;
    if (r.engineering) {
        line += "  energy";
        for (std::uint16_t e : r.energy)
            line += ' ' + std::to_string(e);
    }
    return line;
}

std::string reportJson(const RadarReport& r, std::chrono::system_clock::time_point time)
{
    const std::string row = recorderRow(r, time); // its time field is ISO 8601 already
    // ordered_json keeps the keys in the order they are set, so each line reads time, presence,
    // nearest_gate, energy.
    nlohmann::ordered_json report;
    // The time is the row's first field, everything before the first comma. Taking it from the CSV
    // row keeps both outputs on one time format; if recorderRow put another column first, this
    // would pick up the wrong one.
    report["time"] = row.substr(0, row.find(','));
    report["presence"] = r.presence;
    // null and not the marker's number, so a reader of the JSON cannot take kNoGate for a real
    // gate. Both arms are wrapped because the conditional needs one common type.
    report["nearest_gate"] = r.nearestGate == kNoGate ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.nearestGate);
    report["energy"] = r.engineering ? nlohmann::ordered_json(r.energy) : nlohmann::ordered_json(nullptr);
    return jsonLine(report, JsonSpacing::Spaced);
}

// The window's proposal says the same, word for word.
std::string fieldSentence(const FieldCheck& field, double gateMetres)
{
    char text[160];
    // Any verdict other than Presence is worded as one gate standing out, an empty field included.
    // Callers therefore ask field.empty() first.
    if (field.verdict == FieldCheck::Verdict::Presence) {
        std::snprintf(text, sizeof text, "the field was not empty: presence in %d of %d frames",
                      field.presenceReports, field.reports);
    } else {
        const GateSpan span = GateBounds(field.gate, gateMetres);
        std::snprintf(text, sizeof text,
                      "the field was not empty: gate %d (%.2f-%.2f m) reached %u, more than %d times "
                      "the other gates' background of %u",
                      field.gate, span.lower, span.upper, field.energy, kOccupiedFactor, field.background);
    }
    return text;
}

void printThresholds(const DeviceSettings& t)
{
    std::printf("range index %u, delay %u frames, thresholds", static_cast<std::uint32_t>(t.MAX_RANGE_IDX),
                static_cast<std::uint32_t>(t.INACTIVE_FRAME_NUM));
    for (std::int32_t v : t.threshold)
        std::printf(" %d", v);
    std::printf("\n");
}

} // namespace

int runMonitor(const Options& o)
{
    // With "-" standard output carries CSV alone: the threshold line and the readable frames are
    // left out, and the recorder is not opened.
    const bool csvOut = o.csvPath == "-";
    if (!o.csvPath.empty() && !csvOut && isTerminalFile(o.csvPath))
        return fail(EXIT_USAGE, "--csv " + o.csvPath + " is a terminal or serial port: give a file, "
                                                       "or - for standard output");
    double gateMetres = 0;
    // Only the readable lines show metres. With --json or --csv - the configuration file is not
    // opened at all, so a missing or damaged one cannot stop them.
    if (!o.json && !csvOut && !readGateDistance(o, &gateMetres))
        return EXIT_FILE_NOT_WRITTEN;
    // In place before the port is opened, so that Ctrl-C from here on sets the flag and the run
    // leaves through the loop's normal end, where monitoring is stopped and the file closed.
    catchStopSignals(requestStop);
    ModuleConnection connection;
    if (!openModule(connection, o, o.baud.value_or(kDefaultSpeed)))
        return failDevice(connection.error());
    // The handle comes from connection, which has to stay in scope for as long as h is used.
    const RadarDeviceHandle h = connection.handle();
    Recorder recorder;
    // Comes after the port, so a connection that fails ends the command before the CSV file is
    // touched.
    if (!o.csvPath.empty() && !csvOut && !recorder.open(pathFromUtf8(o.csvPath)))
        return fail(EXIT_FILE_NOT_WRITTEN, recorder.error());
    // The values in force head the text and fill the CSV's last columns; nothing changes
    // them while the port is held here.
    std::optional<DeviceSettings> inForce;
    // Plain --json without a CSV file shows none of these values and skips the read. When the read
    // fails, the readable output ends with the error, while the CSV forms go on without the
    // values.
    if (csvOut || !o.json || recorder.isOpen()) {
        const ReadBackResult held = readModuleValues(h);
        if (held.ok)
            inForce = held.values;
        else if (!csvOut && !o.json)
            return failDevice(held.error);
        else // the frames are still worth having, as they were before these columns
            std::fprintf(stderr, "vyrnctl: the module's values could not be read (%s): their CSV columns "
                                 "stay empty\n",
                         held.error.message.c_str());
        // After a failed read this passes on an empty optional, which leaves the recorder's last
        // columns blank.
        recorder.setInForce(inForce);
    }
    // Dereferencing inForce in the last branch is sound: without csvOut and --json, a failed read
    // has already returned above.
    if (csvOut)
        std::fputs(kRecorderHeader.c_str(), stdout);
    else if (!o.json)
        printThresholds(*inForce);
    const MonitorStart start = startMonitor(h);
    if (!start.ok)
        return failDevice(start.error);
    if (!start.engineering)
        std::fprintf(stderr, "vyrnctl: the module has no engineering reports (protocol version 1): "
                             "presence only\n");
    // Output to a pipe is buffered in blocks, so without this a reader would not see the heading
    // until later output pushed it out.
    std::fflush(stdout);

    const auto begin = Clock::now();
    // Without --seconds the end is the latest time the clock can express, so "now >= end" stays
    // false and the run lasts until a signal or a failure.
    const auto end = o.seconds ? begin + std::chrono::seconds(*o.seconds) : Clock::time_point::max();
    // Starts at begin and not empty, so a module that never sends a single report also triggers
    // the warning after three seconds.
    auto lastReport = begin;
    bool warned = false;
    int status = EXIT_OK;
    // Two clocks are read on each report: the system clock for the time written out, the steady
    // clock for elapsed time and silence, which a change of the computer's date must not disturb.
    const auto onReport = [&](const RadarReport& r) {
        const auto now = std::chrono::system_clock::now();
        lastReport = Clock::now();
        if (csvOut)
            std::fputs(recorderRow(r, now, inForce).c_str(), stdout);
        else if (o.json)
            std::printf("%s\n", reportJson(r, now).c_str());
        else
            std::printf("%s\n", humanLine(r, std::chrono::duration<double>(lastReport - begin).count(), gateMetres).c_str());
        // One drain may deliver several reports. Once status holds an error, the later ones do not
        // announce it again, and the loop ends after the drain.
        if (recorder.isOpen() && !recorder.write(r, now) && status == EXIT_OK)
            status = fail(EXIT_FILE_NOT_WRITTEN, recorder.error());
    };
    while (!g_stop && status == EXIT_OK) {
        // Draining comes before the checks for a lost connection and the end time, so reports that
        // came in during the last wait are still put out.
        Kelto_Interface_RadarDevice_DrainReports(h, onReport);
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            break; // nobody reads any more; main reports it
        if (!connection.isConnected()) {
            status = failDevice(connection.error());
            break;
        }
        const auto now = Clock::now();
        if (now >= end)
            break;
        if (!warned && now - lastReport >= kQuietWarning) {
            std::fprintf(stderr, "vyrnctl: no report from the module for %lld s\n",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(now - lastReport).count()));
            warned = true;
        }
        // With 37 ms left the wait is 37 ms; with less than one it is raised to 1, so the loop
        // does not spin on zero waits; with an endless run the huge count is cut to kWaitSliceMs
        // before the cast to int.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        Kelto_Interface_RadarDevice_WaitReadable(h, static_cast<int>(std::min<long long>(std::max<long long>(left, 1), kWaitSliceMs)));
    }
    // Reached however the loop ended, but a lost connection has nobody left to tell.
    if (connection.isConnected())
        stopMonitor(h);
    // Closing can bring out a write error that buffering had hidden. An earlier failure keeps its
    // status, as it is the first cause.
    if (!recorder.close() && status == EXIT_OK)
        status = fail(EXIT_FILE_NOT_WRITTEN, recorder.error());
    return status;
}

int runCalibrate(const Options& o)
{
    // Used only to word the distances in fieldSentence; neither the measurement nor the table
    // depends on it. So without --save the built-in default is enough and no file is opened.
    double gateMetres = RadarConfig{}.DetectGateDistance;
    std::optional<AppConfigDocument> file;
    if (o.save) {
        // Checked before measuring: ten seconds are not spent on a file that cannot be stored.
        if (const int status = openConfigFile(o, file); status != EXIT_OK)
            return status;
        RadarConfig record;
        LoadAppConfig(*file, record);
        // A zero or negative distance in the file gives no usable span, so the default stays.
        if (record.DetectGateDistance > 0)
            gateMetres = record.DetectGateDistance;
    }
    catchStopSignals(requestStop);
    ModuleConnection connection;
    if (!openModule(connection, o, o.baud.value_or(kDefaultSpeed)))
        return failDevice(connection.error());
    const RadarDeviceHandle h = connection.handle();
    const int seconds = o.seconds.value_or(kDefaultCalibrationSeconds);
    std::fprintf(stderr, "vyrnctl: measuring for %d s: keep the field empty\n", seconds);
    // g_stop is passed in so that Ctrl-C ends the measurement as Cancelled, which stores nothing.
    const CollectResult collected = collectMaxima(h, std::chrono::seconds(seconds), {}, &g_stop);
    switch (collected.outcome) {
    case CollectOutcome::Done: break;
    case CollectOutcome::Cancelled: return fail(EXIT_FAILURE_OTHER, "calibration cancelled; nothing stored");
    case CollectOutcome::NoEnergies:
        return fail(EXIT_FAILURE_OTHER, "the module sent no gate energies (protocol version 1?): "
                                        "it cannot be calibrated");
    case CollectOutcome::Failed: return failDevice(collected.error);
    }
    // Printed before the field is judged, so the measured maxima and the rows can be read even
    // when the run is then refused.
    const CalibrationProposal proposal = collected.collected.proposal();
    std::printf("frames measured: %d\nmaximum:", collected.collected.frames());
    for (std::uint16_t m : proposal.maxima)
        std::printf(" %u", m);
    std::printf("\n");
    for (int row = 0; row < kLevelCount; ++row) {
        // Rows are stored by index from 0, while the user sees the number ShownFromLevel gives for
        // that index.
        std::printf("level %d:", ShownFromLevel(row));
        for (std::int32_t v : proposal.rows[static_cast<std::size_t>(row)])
            std::printf(" %d", v);
        std::printf("\n");
    }
    // Somebody in the field would be learnt as background and no longer detected.
    if (const FieldCheck field = collected.collected.field(); !field.empty())
        return fail(EXIT_FIELD_NOT_EMPTY, fieldSentence(field, gateMetres)
                                              + (o.save ? "; nothing stored" : "")
                                              + ": measure again with the field empty");
    if (!o.save)
        return EXIT_OK;
    // file holds a document here: only --save gets this far, and with --save a failed
    // openConfigFile has returned at the top.
    if (!storeThresholdTable(*file, proposal.rows))
        return fail(EXIT_FILE_NOT_WRITTEN, "cannot write " + pathText(file->path()) + ": "
                                               + file->writeStatus().cause());
    std::printf("stored in %s\n", pathText(file->path()).c_str());
    return EXIT_OK;
}

} // namespace vyrn::ctl
