// SPDX-License-Identifier: Apache-2.0
// vyrnctl's apply and export take a stored record to the module values the window would
// apply: the same literal values as the window's tests, for files the window corrects.
#include "config/ModuleParameters.h"
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using vyrn::config::kApplyWriteCount;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::WriteRecord;

namespace {

namespace fs = std::filesystem;

// A stored configuration and what both commands must make of it: the numbers apply writes to the
// module and the text export puts in the file. The thresholds are the same in all rows and are
// kept apart, below.
struct FileCase
{
    const char* name;
    const char* appConfig;
    // Counts from 0: index 2 goes with 2.25 m and index 31 with 24.00 m.
    std::uint32_t rangeIndex;
    std::uint32_t frames;
    // Ends before the threshold attribute, which the export test appends from kThresholds.
    const char* settingXml;
};

// The closing comma and space belong to the expected file text. These are the same sixteen values
// as in kPackedThresholds, so the two change together.
constexpr const char* kThresholds =
    "60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290, ";
// The threshold is in the upper 16 bits and the gate number in the lower 16. Gate 1 with 6000
// (0x1770) gives 0x17700001; gate 15 with 290 (0x0122) gives 0x0122000F.
constexpr std::uint32_t kPackedThresholds[16] = {
    0xEA600000, 0x17700001, 0x03E80002, 0x02580003, 0x02260004, 0x02260005, 0x02260006, 0x01C20007,
    0x01900008, 0x01900009, 0x0190000A, 0x0190000B, 0x0190000C, 0x0186000D, 0x0186000E, 0x0122000F};

const FileCase kCases[] = {
    // No range choice fits 30 m, and 99 s is beyond the longest delay: the defaults are used.
    {"values beyond their range", "<AppConfig DetectMaxRange=\"30\" InactiveTime=\"99\"/>", 2, 17,
     "<?xml version=\"1.0\"?>\n<Setting\n\tMAX_RANGE_IDX=\"2\"\n\tINACTIVE_FRAME_NUM=\"17\"\n"},
    // A hair beyond the farthest choice selects it; the longest delay.
    {"the farthest values", "<AppConfig DetectMaxRange=\"24.05\" InactiveTime=\"76\"/>", 31, 253,
     "<?xml version=\"1.0\"?>\n<Setting\n\tMAX_RANGE_IDX=\"31\"\n\tINACTIVE_FRAME_NUM=\"253\"\n"},
    // Gates of no length: every choice reads 0.00; the shortest delay.
    {"gates of no length", "<AppConfig DetectGateDistance=\"0\" InactiveTime=\"1\"/>", 0, 3,
     "<?xml version=\"1.0\"?>\n<Setting\n\tMAX_RANGE_IDX=\"0\"\n\tINACTIVE_FRAME_NUM=\"3\"\n"},
};

// Runs the real vyrnctl program on files in a folder of the test's own, so what is compared is the
// whole path from the stored record to the output file or the module.
class VyrnctlSameValuesTest : public ::testing::Test
{
protected:
    std::string writeConfig(const char* text)
    {
        const fs::path path = m_dir / "appConfig.xml";
        // The stream is a temporary, closed at the end of this statement, so the text is complete
        // on disk before vyrnctl is started. Opening it truncates the file, which lets the rows
        // share one name.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    static ProcessResult vyrnctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), VYRNCTL_PATH);
        return runProcess(args);
    }

    TempFolder m_dir;
};

TEST_F(VyrnctlSameValuesTest, ExportWritesWhatTheWindowWould)
{
    for (const FileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string out = (m_dir / "Setting.xml").string();
        // The output name is the same for all rows, so from the second row on export has to
        // replace an existing file. The expected texts differ, so a file left over from the row
        // before would not match.
        const ProcessResult r = vyrnctl({"export", "--config", writeConfig(c.appConfig), "--out", out});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(fileText(out), std::string(c.settingXml) + "\tthreshold=\"" + kThresholds + "\" />\n");
    }
}

TEST_F(VyrnctlSameValuesTest, ApplyWritesWhatTheWindowWould)
{
    for (const FileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new simulator for each row, so that writes() holds the writes of this row alone.
        ModuleSimulator simulator;
        std::string error;
        ASSERT_TRUE(simulator.start(&error)) << error;
        const ProcessResult r = vyrnctl({"apply", "--port", simulator.devicePath(), "--config", writeConfig(c.appConfig)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::vector<WriteRecord> writes = simulator.writes();
        // Fatal, because the lines below index the list up to 17.
        ASSERT_EQ(writes.size(), kApplyWriteCount);
        // The order of the writes is checked too: parameter 1 with the range index, then parameter
        // 3 with the frame count, then parameter 4 sixteen times, gate 0 first.
        EXPECT_EQ(writes[0].id, 1);
        EXPECT_EQ(writes[0].value, c.rangeIndex);
        EXPECT_EQ(writes[1].id, 3);
        EXPECT_EQ(writes[1].value, c.frames);
        for (int g = 0; g < 16; ++g) {
            EXPECT_EQ(writes[2 + g].id, 4);
            EXPECT_EQ(writes[2 + g].value, kPackedThresholds[g]) << g;
        }
    }
}

TEST_F(VyrnctlSameValuesTest, ApplyStoresTheConfigurationWhenThePortDoesNotOpen)
{
    // Names neither a range nor a speed, so the saved file shows where the added values come from.
    const std::string config = writeConfig("<AppConfig Language=\"CHS\" InactiveTime=\"30\"/>");
    const ProcessResult r = vyrnctl({"apply", "--port", (m_dir / "no-such-port").string(), "--config", config,
                                     "--baud", "115200"});
    EXPECT_EQ(r.exitCode, 3) << r.err; // no such port
    EXPECT_NE(r.err.find("no such serial port"), std::string::npos) << r.err;
    // The save does not depend on the port: the status is 3, yet the file is rewritten. Language
    // and InactiveTime are kept, BaudRate comes from the --baud option, and the range and
    // sensitivity levels are filled in with defaults.
    EXPECT_EQ(fileText(config),
              "<?xml version=\"1.0\"?>\n<AppConfig\n\tLanguage=\"CHS\"\n\tInactiveTime=\"30\"\n\tBaudRate=\"115200\"\n"
              "\tDetectMaxRange=\"2.250000\"\n"
              "\tSensitivityLevel=\"4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, \" />\n");
}

} // namespace
