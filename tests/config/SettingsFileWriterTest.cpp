// SPDX-License-Identifier: Apache-2.0
#include "config/SettingsFileWriter.h"
#include "support/SafeFile.h"
#include "tests/common/ExpectedFiles.h"
#include "tests/common/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using vyrn::config::ComputeDeviceSettings;
using vyrn::config::DeviceSettings;
using vyrn::config::writeSettingsFile;
using vyrn::config::RadarConfig;
using vyrn::config::settingsFileText;
using vyrn::support::FileStatus;

namespace fs = std::filesystem;

namespace {

// Compares the whole text with the shared constant, so a change to a default, to the computation
// or to the layout makes this fail.
TEST(ExportSettings, DefaultsGiveTheFiveLineFile)
{
    EXPECT_EQ(settingsFileText(ComputeDeviceSettings(RadarConfig{})), kDefaultSettingXml);
}

TEST(ExportSettings, WritesFullValuesAndReplacesTheFormerFile)
{
    TempFolder folder;
    const fs::path file = folder.path / "Setting.xml";
    {
        // The stream is a temporary that closes at the semicolon, so the old content is on disk
        // before the writer opens the same path.
        std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF<other>much longer former content</other>\n";
    }

    RadarConfig config;
    config.ThresholdLevel[4][1] = 70000; // whole in the file, unlike on the wire
    config.DetectMaxRange = -1;
    DeviceSettings settings = ComputeDeviceSettings(config);
    ASSERT_TRUE(writeSettingsFile(settings, file));
    const std::string text = readAll(file);
    EXPECT_NE(text.find("\tMAX_RANGE_IDX=\"-1\"\n"), std::string::npos);
    // The neighbours are part of the search, so the position is checked as well as the width; cut
    // to 16 bits, 70000 would read 4464.
    EXPECT_NE(text.find("threshold=\"60000, 70000, 1000,"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so a byte order mark
    // left from the old file would fail here.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<Setting\n", 0), 0u);

    ASSERT_TRUE(writeSettingsFile(settings, file)); // a second export gives the same bytes
    EXPECT_EQ(readAll(file), text);
}

TEST(ExportSettings, FolderThatRefusesTheFileFailsAndLeavesNothing)
{
    TempFolder folder;
    // A "folder" that is a plain file refuses even root.
    const fs::path notAFolder = folder.path / "plain";
    {
        std::ofstream(notAFolder) << "x";
    }
    EXPECT_FALSE(writeSettingsFile(DeviceSettings{}, notAFolder / "Setting.xml"));
    // The failed write must not have cleared its would-be parent out of the way.
    EXPECT_EQ(readAll(notAFolder), "x");
}

// Run as root, an export to a device must not replace the device node with a file.
TEST(ExportSettings, TargetThatIsNotARegularFileIsRefusedWithItsCause)
{
    TempFolder folder;
    const fs::path node = folder.path / "null";
    // Making a device node needs privilege on Linux; without it the test stops here.
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    FileStatus status;
    EXPECT_FALSE(writeSettingsFile(DeviceSettings{}, node, &status));
    EXPECT_EQ(status.cause(), "not a regular file");
    // Looks at the node itself, because a writer could report failure after already replacing it.
    EXPECT_TRUE(fs::is_character_file(node));
}

} // namespace
