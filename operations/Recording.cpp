// SPDX-License-Identifier: Apache-2.0
#include "operations/Recording.h"

#include "config/Detection.h"
#include "device/Protocol.h"
#include "support/Paths.h"
#include "support/SafeFile.h"
#include "support/System.h"

#include <charconv>
#include <chrono>
#include <map>

namespace vyrn::ops {

using device::protocol::kGateCount;
using device::protocol::kNoGate;

namespace {

// Empty fields are kept, so positions stay aligned with the header: "a,,b" gives three fields,
// "a," gives two and an empty line gives one. Quotes have no special meaning.
std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Succeeds only if the whole text is one number that fits T. Empty text, spaces, a leading plus
// and trailing characters all fail, as does 65536 for a 16-bit value.
template <typename T>
bool readNumber(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end;
}

// 2026-12-16T01:02:03.456Z, as the recorder writes it; milliseconds since the epoch.
bool readTime(const std::string& text, std::int64_t& ms)
{
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
    // The fixed length and separators are checked first, so every substr below cuts a field of
    // known width.
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':'
        || text[19] != '.' || text[23] != 'Z')
        return false;
    if (!readNumber(text.substr(0, 4), year) || !readNumber(text.substr(5, 2), month) || !readNumber(text.substr(8, 2), day)
        || !readNumber(text.substr(11, 2), hour) || !readNumber(text.substr(14, 2), minute)
        || !readNumber(text.substr(17, 2), second) || !readNumber(text.substr(20, 3), milli))
        return false;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    // Second 60 is let through for a leap second and counts as the first second of the next
    // minute.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60)
        return false;
    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    // Days since 1970 carry the date: 1970-01-02T00:00:01.500Z is day 1, so (86400 + 1) * 1000 +
    // 500 = 86401500. The 64-bit day count keeps the sum from overflowing.
    ms = ((std::int64_t(days) * 86400 + hour * 3600 + minute * 60 + second) * 1000) + milli;
    return true;
}

} // namespace

// Parses the text in one pass, finding columns by header name, so their order is free and unknown
// ones are ignored. It is all or nothing: the first bad line ends the parse and discards the
// frames already read.
RecordingRead parseRecording(const std::string& text, const std::string& name)
{
    RecordingRead read;
    std::vector<std::string> lines;
    // A final newline adds no extra line, and a carriage return before the newline is dropped, so
    // both line ending styles parse alike.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    // Takes the zero-based index and reports it counted from 1, as an editor shows it. read.ok is
    // still false here, since it is set only at the very end.
    const auto fail = [&](std::size_t line, const std::string& what) {
        read.error = name + ":" + std::to_string(line + 1) + ": " + what;
        read.recording = {};
        return read;
    };
    if (lines.empty())
        return fail(0, "empty file, not a recording");
    const std::vector<std::string> header = splitFields(lines[0]);
    std::map<std::string, std::size_t> column;
    // emplace keeps the first of two columns with the same name.
    for (std::size_t i = 0; i < header.size(); ++i)
        column.emplace(header[i], i);
    if (!column.contains("time") || !column.contains("presence"))
        return fail(0, "no time and presence columns, not a recording");
    const auto at = [&column](const std::string& key) {
        const auto found = column.find(key);
        return found == column.end() ? std::optional<std::size_t>() : found->second;
    };
    // Looked up once, before the rows. A column the header lacks stays empty here and then reads
    // as an empty field in every row.
    std::vector<std::optional<std::size_t>> energyColumns;
    for (int g = 0; g < kGateCount; ++g)
        energyColumns.push_back(at("energy_" + std::to_string(g)));

    std::optional<std::int64_t> first;
    bool gap = false;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        if (lines[n].empty())
            continue;
        const std::vector<std::string> fields = splitFields(lines[n]);
        // A longer row is rejected, but a shorter one is accepted: its missing fields read as
        // empty.
        if (fields.size() > header.size())
            return fail(n, "more columns than the header names");
        const auto field = [&fields](std::optional<std::size_t> index) {
            return index && *index < fields.size() ? fields[*index] : std::string();
        };
        std::int64_t time = 0;
        if (!readTime(field(at("time")), time))
            return fail(n, "time \"" + field(at("time")) + "\" is not of the form 2026-12-16T01:02:03.456Z");
        // Taken from the first non-empty row even if that row is a gap, so the first frame may
        // start later than 0 seconds.
        if (!first)
            first = time;
        const std::string presence = field(at("presence"));
        // A row with a time but no presence marks a gap. Each such row is counted, but several in
        // succession set the flag on just the one frame that follows.
        if (presence.empty()) {
            gap = true;
            ++read.recording.gaps;
            continue;
        }
        RecordedFrame frame;
        // Relative to the first row: 01:02:03.756 after a start at 01:02:03.456 gives 0.3.
        frame.seconds = double(time - *first) / 1000.0;
        // A gap before the first frame interrupts nothing, so it is counted but not flagged.
        frame.afterGap = gap && !read.recording.frames.empty();
        gap = false;
        int value = 0;
        if (!readNumber(presence, value) || value < 0 || value > 1)
            return fail(n, "presence \"" + presence + "\" is neither 0 nor 1");
        frame.report.presence = static_cast<std::uint8_t>(value);
        const std::string nearest = field(at("nearest_gate"));
        frame.report.nearestGate = kNoGate;
        if (!nearest.empty()) {
            if (!readNumber(nearest, value) || value < 0 || value >= kGateCount)
                return fail(n, "nearest gate \"" + nearest + "\" is not a gate");
            frame.report.nearestGate = static_cast<std::uint8_t>(value);
        }
        int energies = 0;
        for (int g = 0; g < kGateCount; ++g) {
            const std::string energy = field(energyColumns[static_cast<std::size_t>(g)]);
            if (energy.empty())
                continue;
            // The 16-bit type is the range check: readNumber refuses negative values and anything
            // above 65535.
            std::uint16_t e = 0;
            if (!readNumber(energy, e))
                return fail(n, "energy_" + std::to_string(g) + " \"" + energy + "\" is not a 16-bit energy");
            frame.report.energy[static_cast<std::size_t>(g)] = e;
            ++energies;
        }
        // A frame carries all its energies or none. None is valid and leaves engineering false,
        // which evaluatePresence relies on to skip the frame.
        if (energies != 0 && energies != kGateCount)
            return fail(n, "some energies of the frame are missing");
        frame.report.engineering = energies == kGateCount;

        // The module's values: all of them or none.
        config::DeviceSettings values;
        // Unlike the energies, an incomplete set of values is no error: the frame is kept and
        // inForce is simply not assigned. A value that is present but unreadable still fails the
        // whole recording.
        int known = 0, columns = 0;
        for (const config::ModuleParameter& p : config::kModuleParameters) {
            if (p.use != config::ParameterUse::Apply)
                continue;
            for (int i = 0; i < p.indexCount; ++i) {
                ++columns;
                const std::string text = field(at(config::columnName(p, i)));
                if (text.empty())
                    continue;
                std::int32_t v = 0;
                if (!readNumber(text, v))
                    return fail(n, config::columnName(p, i) + " \"" + text + "\" is not a number");
                values.setValue(p, i, v);
                ++known;
            }
        }
        if (known == columns)
            frame.inForce = values;
        read.recording.frames.push_back(frame);
    }
    // Reached also with a header and no rows, so a successful read can hold no frames.
    read.ok = true;
    return read;
}

RecordingRead readRecording(const std::filesystem::path& path)
{
    // The whole file is held in memory; the limit leaves room for about six such days.
    std::string text;
    // A day of frames at 0.3 s is some 40 MB.
    const support::FileStatus status = support::readRegularFile(path, text, std::size_t{256} * 1024 * 1024);
    if (!status.ok()) {
        RecordingRead read;
        read.error = support::pathText(path) + ": " + status.cause();
        return read;
    }
    return parseRecording(text, support::pathText(path));
}

// Replays the recording through the detection step with the given values, not those stored in the
// frames. The result has one entry per frame at the same index, empty where the frame has no
// energies to judge by.
std::vector<std::optional<bool>> evaluatePresence(const Recording& recording, const config::DeviceSettings& values)
{
    std::vector<std::optional<bool>> presence;
    presence.reserve(recording.frames.size());
    config::DetectionState state;
    bool seeded = false;
    for (const RecordedFrame& frame : recording.frames) {
        // At the start and after a gap the earlier state no longer applies, so it is reset and
        // seeded with the presence the module reported. That frame is still stepped below, so its
        // result may differ from the recorded one.
        if (!seeded || frame.afterGap) {
            state = {};
            state.presence = frame.report.presence != 0;
            seeded = true;
        }
        // The state passes unchanged over such a frame, and the next one with energies continues
        // from it.
        if (!frame.report.engineering) {
            presence.emplace_back();
            continue;
        }
        config::GateEnergies energies{};
        std::copy(frame.report.energy.begin(), frame.report.energy.end(), energies.begin());
        state = config::stepDetection(state, energies, values);
        presence.emplace_back(state.presence);
    }
    return presence;
}

} // namespace vyrn::ops
