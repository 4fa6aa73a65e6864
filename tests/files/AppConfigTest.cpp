// SPDX-License-Identifier: Apache-2.0
#include "config/AppConfigRecord.h"
#include "files/AppConfigFile.h"

#include "tests/common/TempFolder.h"
#include "tests/support/AsNobody.h"

#include <cerrno>
#include <clocale>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

using vyrn::config::AppConfigValueOutOfRange;
using vyrn::config::appConfigValuesOutOfRange;
using vyrn::config::configAsApplied;
using vyrn::config::currentExtraSerialPorts;
using vyrn::config::describeValueOutOfRange;
using vyrn::config::GateRow;
using vyrn::config::LoadAppConfig;
using vyrn::config::RadarConfig;
using vyrn::config::RangeChoices;
using vyrn::config::SaveAppConfig;
using vyrn::config::saveThresholdLevels;
using vyrn::config::kLevelCount;
using vyrn::files::AppConfigDocument;
using vyrn::support::FILE_NOT_REGULAR;
using vyrn::support::FILE_NOT_WELL_FORMED;

namespace {

const std::string kFirstRunFile = "<?xml version=\"1.0\"?>\n<AppConfig />\n";
const std::string kDefaultsSavedFile =
    "<?xml version=\"1.0\"?>\n"
    "<AppConfig\n"
    "\tBaudRate=\"256000\"\n"
    "\tDetectMaxRange=\"2.250000\"\n"
    "\tInactiveTime=\"5\"\n"
    "\tSensitivityLevel=\"4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, \" />\n";

class AppConfigFile : public ::testing::Test
{
protected:
    TempFolder folder;
    std::filesystem::path file = folder / "appConfig.xml";

    std::optional<AppConfigDocument> settings;

    RadarConfig openAndLoad()
    {
        settings.emplace(file);
        RadarConfig config;
        LoadAppConfig(*settings, config);
        return config;
    }
};

TEST_F(AppConfigFile, FirstRunThenFirstSaveWithDefaults)
{
    const RadarConfig config = openAndLoad();
    EXPECT_EQ(readAll(file), kFirstRunFile);
    EXPECT_EQ(config.BaudRate, 256000);
    EXPECT_EQ(config.SensitivityLevel, RadarConfig::filled(4));

    EXPECT_TRUE(SaveAppConfig(*settings, config));
    EXPECT_EQ(readAll(file), kDefaultsSavedFile);

    // What was written reads back to the same record.
    const RadarConfig again = openAndLoad();
    EXPECT_EQ(again.SensitivityLevel, config.SensitivityLevel);
    EXPECT_EQ(again.DetectMaxRange, 2.25);
}

TEST_F(AppConfigFile, ExistingFileWithAppConfigIsNotRewrittenAtOpen)
{
    const std::string original = "<AppConfig  Language='CHS'/>";
    writeAll(file, original);
    openAndLoad();
    EXPECT_EQ(readAll(file), original);
}

TEST_F(AppConfigFile, HandEditedValuesLoadAndSurviveSaves)
{
    writeAll(file,
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!-- kept by hand -->\n"
             "<appconfig Language=\"CHS\" baudrate=\"115200\" DetectGateDistance=\"0.7\"\n"
             "  SensitivityLMHLevel=\"1; 3; 8\" SensitivityLevel=\"9, 0, 5, 4, \"\n"
             "  ThresholdLevel_9=\"65535 1 2\" InactiveTime=\"76\" Custom=\"a&amp;b\">\n"
             "  <Extra><![CDATA[kept]]></Extra>\n"
             "</appconfig>\n");
    RadarConfig config = openAndLoad();
    EXPECT_EQ(config.BaudRate, 115200);
    EXPECT_EQ(config.DetectGateDistance, 0.7);
    EXPECT_EQ(config.InactiveTime, 76);
    EXPECT_EQ(config.SensitivityLMHLevel, (std::array<std::int32_t, 3>{1, 3, 8}));
    EXPECT_EQ(config.SensitivityLevel[0], 9);
    EXPECT_EQ(config.SensitivityLevel[1], 0);
    EXPECT_EQ(config.SensitivityLevel[2], 5);
    EXPECT_EQ(config.SensitivityLevel[4], 4); // not in the list: the default stays
    EXPECT_EQ(config.ThresholdLevel[9][0], 65535);
    EXPECT_EQ(config.ThresholdLevel[9][3], 600);

    ASSERT_TRUE(SaveAppConfig(*settings, config));
    // The declaration is the program's own (the file is always UTF-8); what the user wrote stays.
    EXPECT_EQ(readAll(file),
              "<?xml version=\"1.0\"?>\n"
              "<!-- kept by hand -->\n"
              "<appconfig\n"
              "\tLanguage=\"CHS\"\n"
              "\tbaudrate=\"115200\"\n"
              "\tDetectGateDistance=\"0.7\"\n"
              "\tSensitivityLMHLevel=\"1; 3; 8\"\n"
              "\tSensitivityLevel=\"9, 0, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, \"\n"
              "\tThresholdLevel_9=\"65535 1 2\"\n"
              "\tInactiveTime=\"76\"\n"
              "\tCustom=\"a&amp;b\"\n"
              "\tDetectMaxRange=\"2.250000\">\n"
              "\t<Extra><![CDATA[kept]]></Extra>\n"
              "</appconfig>\n");
}

// A value outside what its key allows is not used (100 m once selected the first choice,
// 0.75 m, and the next save wrote that): the default is, the file stays as it is until a
// save, and each such value is named with what is allowed.
TEST_F(AppConfigFile, ValuesOutOfRangeAreLeftOutAndNamed)
{
    struct Case
    {
        std::string attributes;
        std::vector<AppConfigValueOutOfRange> expected;
    };
    const std::vector<Case> cases = {
        {"DetectMaxRange=\"100\"", {{"DetectMaxRange", -1, "100", "0.75", "24.00", "2.25"}}},
        {"DetectMaxRange=\"-1\" InactiveTime=\"0\"",
         {{"DetectMaxRange", -1, "-1", "0.75", "24.00", "2.25"}, {"InactiveTime", -1, "0", "1", "76", "5"}}},
        {"DetectGateDistance=\"0.5\" DetectMaxRange=\"20\"", {{"DetectMaxRange", -1, "20", "0.50", "16.00", "2.25"}}},
        {"InactiveTime=\"77\"", {{"InactiveTime", -1, "77", "1", "76", "5"}}},
        {"SensitivityLevel=\"4, 12, -3, 9\"",
         {{"SensitivityLevel", 1, "12", "0", "9", "4"}, {"SensitivityLevel", 2, "-3", "0", "9", "4"}}},
        {"SensitivityLMHLevel=\"2, 10, 7\"", {{"SensitivityLMHLevel", 1, "10", "0", "9", "4"}}},
        {"ThresholdLevel_3=\"70000, -1\"",
         {{"ThresholdLevel_3", 0, "70000", "0", "65535", "60000"}, {"ThresholdLevel_3", 1, "-1", "0", "65535", "6000"}}},
        // The bounds themselves, and what the nearest choice still selects, are in range.
        {"DetectMaxRange=\"24.05\" InactiveTime=\"1\" SensitivityLevel=\"0, 9\" ThresholdLevel_0=\"0, 65535\"", {}},
    };
    const auto same = [](const AppConfigValueOutOfRange& a, const AppConfigValueOutOfRange& b) {
        return a.key == b.key && a.entry == b.entry && a.value == b.value && a.minimum == b.minimum
               && a.maximum == b.maximum && a.inUse == b.inUse;
    };
    for (const Case& c : cases) {
        const std::string text = "<AppConfig " + c.attributes + "/>";
        writeAll(file, text);
        const RadarConfig config = openAndLoad();
        const std::vector<AppConfigValueOutOfRange> found = appConfigValuesOutOfRange(*settings);
        ASSERT_EQ(found.size(), c.expected.size()) << c.attributes;
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_TRUE(same(found[i], c.expected[i])) << c.attributes << ": " << describeValueOutOfRange(found[i]);
        EXPECT_EQ(readAll(file), text);
        if (c.expected.empty())
            continue;
        // What is in use is the default where a value was left out, and only there.
        RadarConfig expected;
        expected.DetectGateDistance = config.DetectGateDistance;
        expected.SensitivityLevel[0] = config.SensitivityLevel[0];
        expected.SensitivityLevel[3] = config.SensitivityLevel[3];
        expected.SensitivityLMHLevel[0] = config.SensitivityLMHLevel[0];
        expected.SensitivityLMHLevel[2] = config.SensitivityLMHLevel[2];
        EXPECT_EQ(config.DetectMaxRange, expected.DetectMaxRange) << c.attributes;
        EXPECT_EQ(config.InactiveTime, expected.InactiveTime) << c.attributes;
        EXPECT_EQ(config.SensitivityLevel, expected.SensitivityLevel) << c.attributes;
        EXPECT_EQ(config.SensitivityLMHLevel, expected.SensitivityLMHLevel) << c.attributes;
        EXPECT_EQ(config.ThresholdLevel, expected.ThresholdLevel) << c.attributes;
    }
    EXPECT_EQ(describeValueOutOfRange({"InactiveTime", -1, "100", "1", "76", "5"}),
              "InactiveTime=\"100\" is outside 1 to 76; the default 5 is in use");
    EXPECT_EQ(describeValueOutOfRange({"SensitivityLevel", 1, "12", "0", "9", "4"}),
              "SensitivityLevel entry 2: 12 is outside 0 to 9; the default 4 is in use");

    // The save writes what is in use.
    writeAll(file, "<AppConfig DetectMaxRange=\"100\"/>");
    ASSERT_TRUE(SaveAppConfig(*settings, configAsApplied(openAndLoad())));
    EXPECT_NE(readAll(file).find("DetectMaxRange=\"2.250000\""), std::string::npos);
    EXPECT_TRUE(appConfigValuesOutOfRange(*settings).empty());
}

TEST_F(AppConfigFile, Utf16WithByteOrderMarkIsWrittenBackAsUtf8)
{
    const std::u16string text = u"<AppConfig InactiveTime=\"9\" Note=\"\u00e9\"/>";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    writeAll(file, bytes);
    RadarConfig config = openAndLoad();
    EXPECT_EQ(config.InactiveTime, 9);
    ASSERT_TRUE(SaveAppConfig(*settings, config));
    const std::string saved = readAll(file);
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\"?>\n<AppConfig\n\tInactiveTime=\"9\"\n\tNote=\"\xC3\xA9\"\n", 0), 0u);
}

TEST_F(AppConfigFile, MissingAppConfigIsAppendedAfterOtherElements)
{
    writeAll(file, "<Other keep=\"1\"/>");
    openAndLoad();
    EXPECT_EQ(readAll(file), "<?xml version=\"1.0\"?>\n<Other\n\tkeep=\"1\" />\n<AppConfig />\n");
}

// A file cut short, or with a typo, is used not even in part: what comes before the error
// may itself be cut anywhere. It stays as it is until a save, which keeps it whole beside
// the new file, under the name given at the open; a later save keeps nothing more.
TEST_F(AppConfigFile, DamagedFileIsNotUsedAndIsKeptAtTheFirstSave)
{
    const std::string cut = "<AppConfig Language=\"CHS\"\n  InactiveTime=\"42\" ThresholdLevel_0=\"1, 2\">\n"
                            "<Row a=\"1\"/>\n<Ro";
    writeAll(file, cut);
    RadarConfig config = openAndLoad();
    EXPECT_EQ(config.InactiveTime, 5);
    EXPECT_EQ(config.ThresholdLevel, RadarConfig::defaultThresholds());
    EXPECT_EQ(vyrn::config::appConfigLanguage(*settings), nullptr);
    EXPECT_EQ(readAll(file), cut);
    EXPECT_EQ(settings->damage().line, 4);
    EXPECT_FALSE(settings->damage().description.empty());
    EXPECT_EQ(settings->damage().keptAs, folder / "appConfig.xml.damaged");
    EXPECT_FALSE(settings->damage().kept);
    EXPECT_FALSE(std::filesystem::exists(folder / "appConfig.xml.damaged"));

    ASSERT_TRUE(SaveAppConfig(*settings, config));
    EXPECT_EQ(readAll(folder / "appConfig.xml.damaged"), cut);
    EXPECT_EQ(readAll(file), kDefaultsSavedFile);
    EXPECT_TRUE(settings->damage().kept);

    writeAll(folder / "appConfig.xml.damaged", "renamed by the user");
    ASSERT_TRUE(SaveAppConfig(*settings, config));
    EXPECT_EQ(readAll(folder / "appConfig.xml.damaged"), "renamed by the user");

    // A second damaged file does not take the first one's place.
    const std::string other = "<AppConfig InactiveTime=\"7\"";
    writeAll(file, other);
    openAndLoad();
    EXPECT_EQ(settings->damage().keptAs, folder / "appConfig.xml.damaged-2");
    ASSERT_TRUE(SaveAppConfig(*settings, config));
    EXPECT_EQ(readAll(folder / "appConfig.xml.damaged-2"), other);
    EXPECT_EQ(readAll(folder / "appConfig.xml.damaged"), "renamed by the user");
}

TEST_F(AppConfigFile, DamagedFileWithoutAppConfigIsNotRewrittenAtOpen)
{
    writeAll(file, "<Other/><AppCon");
    openAndLoad();
    EXPECT_EQ(readAll(file), "<Other/><AppCon");
    EXPECT_EQ(settings->damage().line, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "appConfig.xml.damaged"));
}

// 2000 levels of hand-written nesting once made the next save write 4 MB: a file nested
// too deep does not parse, like a cut one.
TEST_F(AppConfigFile, NestingTooDeepDoesNotParse)
{
    std::string deep = "<AppConfig InactiveTime=\"42\">\n";
    for (int i = 0; i < 2000; ++i)
        deep += "<a>";
    for (int i = 0; i < 2000; ++i)
        deep += "</a>";
    deep += "</AppConfig>\n";
    writeAll(file, deep);
    RadarConfig config = openAndLoad();
    EXPECT_EQ(config.InactiveTime, 5);
    EXPECT_EQ(settings->damage().line, 2);
    EXPECT_NE(settings->damage().description.find("64 levels"), std::string::npos);
    EXPECT_EQ(readAll(file), deep);

    ASSERT_TRUE(SaveAppConfig(*settings, config));
    EXPECT_EQ(readAll(folder / "appConfig.xml.damaged"), deep);
    EXPECT_EQ(readAll(file), kDefaultsSavedFile);
}

// A file far larger than any the program writes is not read, so it is never written over;
// nor is a save written that the next start would not read.
TEST_F(AppConfigFile, FilesOverOneMebibyteAreNeitherReadNorWritten)
{
    const std::string prefix = "<AppConfig InactiveTime=\"42\" Note=\"";
    const std::string large = prefix + std::string(1024 * 1024 - prefix.size() - 3, 'x') + "\"/>" + "\n";
    writeAll(file, large);
    RadarConfig config = openAndLoad();
    EXPECT_EQ(settings->readStatus().error, EFBIG);
    EXPECT_EQ(config.InactiveTime, 5);
    EXPECT_FALSE(SaveAppConfig(*settings, config));
    EXPECT_EQ(settings->writeStatus().error, EFBIG);
    EXPECT_EQ(readAll(file), large);
    EXPECT_FALSE(std::filesystem::exists(folder / "appConfig.xml.damaged"));

    // One byte less is read.
    writeAll(file, large.substr(0, large.size() - 1));
    EXPECT_EQ(openAndLoad().InactiveTime, 42);

    // 200000 empty elements, 800 KB, would be saved a line each, indented.
    std::string many = "<AppConfig InactiveTime=\"42\">";
    for (int i = 0; i < 200000; ++i)
        many += "<a/>";
    many += "</AppConfig>";
    writeAll(file, many);
    config = openAndLoad();
    EXPECT_EQ(config.InactiveTime, 42);
    EXPECT_FALSE(SaveAppConfig(*settings, config));
    EXPECT_EQ(settings->writeStatus().error, EFBIG);
    EXPECT_EQ(readAll(file), many);
}

TEST_F(AppConfigFile, FolderThatRefusesWritesLeavesNoFileAndRetriesLater)
{
    const auto blocked = folder / "blocked";
    writeAll(blocked, ""); // a plain file where the folder should be
    file = blocked / "appConfig.xml";
    RadarConfig config = openAndLoad(); // no crash, defaults
    EXPECT_EQ(config.InactiveTime, 5);
    EXPECT_FALSE(SaveAppConfig(*settings, config));

    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);
    config.InactiveTime = 7;
    EXPECT_TRUE(SaveAppConfig(*settings, config)); // the document kept its values
    EXPECT_NE(readAll(file).find("InactiveTime=\"7\""), std::string::npos);
}

TEST_F(AppConfigFile, SaveNeverLeavesTemporaryFiles)
{
    RadarConfig config = openAndLoad();
    SaveAppConfig(*settings, config);
    SaveAppConfig(*settings, config);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path))
        ++entries;
    EXPECT_EQ(entries, 1);
}

mode_t typeOf(const std::filesystem::path& path)
{
    struct stat st = {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & S_IFMT;
}

// A folder, a pipe (an ordinary open would wait for a writer for ever), a private device
// node that reads without end, a link to one, a read error: defaults, no wait, nothing
// replaced.
TEST_F(AppConfigFile, PathsThatAreNotFilesGiveDefaultsAndAreNeverReplaced)
{
    std::filesystem::create_directory(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0666), 0);
    ASSERT_EQ(::mknod((folder / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
    std::filesystem::create_symlink(folder / "zero", folder / "zero-link");
    // A regular file that fails to read (EIO): the test's own memory from address 0.
    std::filesystem::create_symlink("/proc/self/mem", folder / "read-error");
    for (const char* name : {"folder", "pipe", "zero", "zero-link", "read-error"}) {
        file = folder / name;
        const mode_t type = typeOf(file);
        const int cause = std::string(name) == "read-error" ? EIO : FILE_NOT_REGULAR;
        RadarConfig config = openAndLoad();
        EXPECT_EQ(settings->readStatus().error, cause) << name;
        EXPECT_EQ(config.InactiveTime, 5) << name;
        config.InactiveTime = 7;
        EXPECT_FALSE(SaveAppConfig(*settings, config)) << name;
        EXPECT_EQ(settings->writeStatus().error, cause) << name;
        EXPECT_EQ(typeOf(file), type) << name;
        EXPECT_FALSE(std::filesystem::exists(folder.path / (std::string(name) + ".damaged"))) << name;
    }
}

TEST_F(AppConfigFile, EmptyOrBlankFileCountsAsMissing)
{
    for (const std::string blank : {"", " \n\t\r\n", "\xEF\xBB\xBF\n"}) {
        writeAll(file, blank);
        openAndLoad();
        EXPECT_TRUE(settings->readStatus().ok());
        EXPECT_EQ(readAll(file), kFirstRunFile);
        EXPECT_FALSE(std::filesystem::exists(folder / "appConfig.xml.damaged"));
    }
}

// As an ordinary user: a file that cannot be read is not written over, not at start-up and
// not by a save; a write-protected one is read and then left as it is.
TEST_F(AppConfigFile, UnreadableAndWriteProtectedFilesAreNotReplaced)
{
    const std::string kept = "<AppConfig Language=\"CHS\" InactiveTime=\"42\" ThresholdLevel_0=\"1, 2\"/>";
    giveToNobody(folder.path.c_str());
    for (const mode_t mode : {0000, 0444}) {
        writeAll(file, kept);
        giveToNobody(file.c_str());
        ::chmod(file.c_str(), mode);
        const int result = runAsNobody([&] {
            RadarConfig config = openAndLoad();
            if (config.InactiveTime != (mode == 0000 ? 5 : 42))
                return 1;
            if (SaveAppConfig(*settings, config))
                return 2;
            return settings->writeStatus().error == EACCES ? 0 : 3;
        });
        EXPECT_EQ(result, 0) << std::oct << mode;
        ::chmod(file.c_str(), 0644);
        EXPECT_EQ(readAll(file), kept) << std::oct << mode;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
    }
}

// The kept copy goes through the same safe replace, and never through a link to a device:
// another name is taken instead.
TEST_F(AppConfigFile, DamagedFileIsNotKeptThroughALinkToADevice)
{
    const std::string cut = "<AppConfig InactiveTime=\"42\"><Ro";
    writeAll(file, cut);
    ASSERT_EQ(::mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    std::filesystem::create_symlink(folder / "null", folder / "appConfig.xml.damaged");
    RadarConfig config = openAndLoad();
    EXPECT_EQ(settings->damage().keptAs, folder / "appConfig.xml.damaged-2");
    EXPECT_TRUE(SaveAppConfig(*settings, config));
    EXPECT_EQ(readAll(folder / "appConfig.xml.damaged-2"), cut);
    EXPECT_EQ(typeOf(folder / "null"), S_IFCHR);
}

// The window stays open for hours; meanwhile the user adds a port and a note by hand.
// Every save starts from the file as it is then and sets only the program's attributes.
TEST_F(AppConfigFile, SavesKeepWhatWasWrittenByHandWhileTheProgramRuns)
{
    writeAll(file, "<AppConfig Language=\"CHS\" InactiveTime=\"9\"/>");
    RadarConfig config = openAndLoad();
    writeAll(file,
             "<!-- the bench's ports -->\n"
             "<AppConfig Language=\"eng\" InactiveTime=\"9\" ExtraSerialPorts=\"/tmp/vyrnsim\">\n"
             "  <Note by=\"ann\"/>\n"
             "</AppConfig>\n");
    EXPECT_EQ(currentExtraSerialPorts(*settings), "/tmp/vyrnsim");
    EXPECT_EQ(settings->root().GetAttribute("ExtraSerialPorts"), nullptr) << "the held copy is the start-up one";

    config.InactiveTime = 12;
    ASSERT_TRUE(SaveAppConfig(*settings, config));
    EXPECT_EQ(readAll(file),
              "<?xml version=\"1.0\"?>\n"
              "<!-- the bench's ports -->\n"
              "<AppConfig\n"
              "\tLanguage=\"eng\"\n"
              "\tInactiveTime=\"12\"\n"
              "\tExtraSerialPorts=\"/tmp/vyrnsim\"\n"
              "\tBaudRate=\"256000\"\n"
              "\tDetectMaxRange=\"2.250000\"\n"
              "\tSensitivityLevel=\"4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, \">\n"
              "\t<Note\n"
              "\t\tby=\"ann\" />\n"
              "</AppConfig>\n");

    // The calibration's save, after another hand edit, sets its rows and nothing else.
    writeAll(file, "<AppConfig InactiveTime=\"30\" Custom=\"x\"/>");
    std::array<GateRow, kLevelCount> rows{};
    for (GateRow& row : rows)
        row.fill(7);
    ASSERT_TRUE(saveThresholdLevels(*settings, rows));
    std::string expected = "<?xml version=\"1.0\"?>\n<AppConfig\n\tInactiveTime=\"30\"\n\tCustom=\"x\"";
    for (int row = 0; row < kLevelCount; ++row)
        expected += "\n\tThresholdLevel_" + std::to_string(row)
                    + "=\"7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, \"";
    EXPECT_EQ(readAll(file), expected + " />\n");
    EXPECT_STREQ(settings->root().GetAttribute("Custom"), "x") << "the held copy follows the file";
}

// What was read at start-up may be rewritten after a backup; a file that became unreadable
// or damaged since then was not read, so it is not written over, and the cause is told.
TEST_F(AppConfigFile, AFileSpoiltWhileTheProgramRunsIsNotWrittenOver)
{
    RadarConfig config = openAndLoad();
    const std::string damaged = "<AppConfig InactiveTime=\"9\" ExtraSerialPorts=\"/dev/ttyUSB1><Note";
    writeAll(file, damaged);
    EXPECT_FALSE(SaveAppConfig(*settings, config));
    EXPECT_EQ(settings->writeStatus().error, FILE_NOT_WELL_FORMED);
    EXPECT_EQ(settings->writeStatus().cause(), "the file is not well-formed XML");
    EXPECT_EQ(readAll(file), damaged);
    EXPECT_FALSE(std::filesystem::exists(folder / "appConfig.xml.damaged"));

    writeAll(file, "<AppConfig Custom=\"mended\"/>");
    EXPECT_TRUE(SaveAppConfig(*settings, config));
    EXPECT_EQ(readAll(file).rfind("<?xml version=\"1.0\"?>\n<AppConfig\n\tCustom=\"mended\"\n\tBaudRate=", 0), 0u);

    giveToNobody(folder.path.c_str());
    giveToNobody(file.c_str());
    const int result = runAsNobody([&] {
        RadarConfig mine = openAndLoad();
        ::chmod(file.c_str(), 0200); // writable, no longer readable
        if (SaveAppConfig(*settings, mine))
            return 1;
        return settings->writeStatus().error == EACCES ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    ::chmod(file.c_str(), 0644);
    EXPECT_NE(readAll(file).find("Custom=\"mended\""), std::string::npos);
}

// The window and vyrnctl saving the same file at once, each its own attributes: each save
// reads, changes and replaces the file under a lock, so neither undoes the other's, nor
// what was written by hand. Each checks before every save that its last one is still there.
TEST_F(AppConfigFile, RacingSavesOfTwoProcessesLoseNothing)
{
    writeAll(file, "<AppConfig Custom=\"by hand\"/>");
    constexpr int kSaves = 150;
    const auto saver = [&](bool calibration) {
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        RadarConfig config = openAndLoad();
        for (int i = 1; i <= kSaves; ++i) {
            const std::optional<std::string> mine =
                settings->currentAttribute(calibration ? "ThresholdLevel_9" : "BaudRate");
            const std::string last = std::to_string(i - 1);
            const bool kept = mine && (calibration ? mine->starts_with(last + ", ") : *mine == last);
            if (i > 1 && !kept)
                ::_exit(10); // the other process's save undid this one's
            bool saved;
            if (calibration) {
                std::array<GateRow, kLevelCount> rows{};
                for (GateRow& row : rows)
                    row.fill(i);
                saved = saveThresholdLevels(*settings, rows);
            } else {
                config.BaudRate = i;
                saved = SaveAppConfig(*settings, config);
            }
            if (!saved)
                ::_exit(11);
        }
        ::_exit(0);
    };
    const pid_t window = saver(false);
    const pid_t vyrnctl = saver(true);
    for (const pid_t pid : {window, vyrnctl}) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    const RadarConfig final = openAndLoad();
    EXPECT_EQ(final.BaudRate, kSaves);
    EXPECT_EQ(final.ThresholdLevel[9][15], kSaves);
    EXPECT_STREQ(settings->root().GetAttribute("Custom"), "by hand");
}

} // namespace

namespace {

// A desktop in a comma locale (Qt applies the user's locale to the process) must not
// change the file: "2,250000" would not read back.
TEST_F(AppConfigFile, CommaLocaleWritesAndReadsAPoint)
{
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup.sh installs locales-all";
    RadarConfig config = openAndLoad();
    config.DetectMaxRange = 3.0;
    EXPECT_TRUE(SaveAppConfig(*settings, config));
    EXPECT_NE(readAll(file).find("DetectMaxRange=\"3.000000\""), std::string::npos);
    EXPECT_EQ(openAndLoad().DetectMaxRange, 3.0);
    EXPECT_EQ(RangeChoices(0.75)[2], "2.25");
    std::setlocale(LC_ALL, "C");
}

} // namespace
