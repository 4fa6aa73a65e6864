// SPDX-License-Identifier: Apache-2.0
// A recording read back: the CSV that Record and `vyrnctl monitor --csv` write (see
// Recorder), and what the module's detection rule makes of its frames under other values.
// No Qt, no printing.
#pragma once

#include "config/ModuleParameters.h"
#include "device/RadarDevice.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::ops {

struct RecordedFrame
{
    double seconds = 0;                            // since the recording's first row
    RadarReport report;                            // as the module sent it
    std::optional<config::DeviceSettings> inForce; // the module's values then, when recorded
    bool afterGap = false;                         // frames were lost just before this one
};

struct Recording
{
    std::vector<RecordedFrame> frames;
    int gaps = 0;
};

struct RecordingRead
{
    bool ok = false;
    Recording recording;
    std::string error; // one line: the file, the line and what is wrong there
};

// Reads by the header's names, so an older file with fewer columns reads too. A row of the
// time alone is a gap. A row that does not read (a letter in a number, too many columns) is
// an error: nothing of the file is used then.
RecordingRead readRecording(const std::filesystem::path& path);
// The same from the file's text; `name` for the error.
RecordingRead parseRecording(const std::string& text, const std::string& name);

// What the module would have said, frame by frame, under `values`: presence by the
// detection rule, none for a frame without energies. The state starts from the recorded
// presence of the first frame (and of the first after each gap, where the module may have
// restarted), as the module's count before the recording is not known.
std::vector<std::optional<bool>> evaluatePresence(const Recording& recording, const config::DeviceSettings& values);

} // namespace vyrn::ops
