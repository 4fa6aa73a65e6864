// SPDX-License-Identifier: Apache-2.0
// vyrnctl.exe, the Windows build, under Wine against the simulator: each test re-points a
// COM port of the Wine prefix at its own simulator's pseudo-terminal. scripts/test-windows.sh
// prepares the prefix and names Wine, the program and the ports (VYRN_WINE, VYRN_WINE_VYRNCTL,
// VYRN_WINE_COM_LINKS); without them the tests skip.
#include "config/ModuleParameters.h"
#include "tests/common/ExpectedFiles.h"
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <signal.h>

using vyrn::config::kApplyWriteCount;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;
using vyrn::sim::WriteRecord;

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A name outside every ANSI code page: a path made from narrow text cannot spell it.
const std::string kName = "J\xC3\xBCrgen-\xE4\xB8\xAD"; // Jürgen-中

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Wine writes CR LF line ends.
std::string unixLines(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The Windows name of a Linux path (Wine's Z: drive is the root).
std::string windowsPath(const fs::path& path)
{
    std::string text = "Z:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

class VyrnctlWineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wine = env("VYRN_WINE");
        m_program = env("VYRN_WINE_VYRNCTL");
        m_links = env("VYRN_WINE_COM_LINKS");
        if (m_wine.empty() || m_program.empty() || m_links.empty())
            GTEST_SKIP() << "no Windows build to run (scripts/test-windows.sh runs these)";
    }
    // COM`number` leads to a new simulator's terminal.
    ModuleSimulator& simulatorOn(int number, SimulatorOptions options = {})
    {
        auto simulator = std::make_unique<ModuleSimulator>(std::move(options));
        std::string error;
        EXPECT_TRUE(simulator->start(&error)) << error;
        const fs::path link = fs::path(m_links) / ("com" + std::to_string(number));
        fs::remove(link);
        fs::create_symlink(simulator->devicePath(), link);
        m_simulators.push_back(std::move(simulator));
        return *m_simulators.back();
    }
    ProcessResult vyrnctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), {m_wine, m_program});
        ProcessResult r = runProcess(args);
        r.out = unixLines(r.out);
        r.err = unixLines(r.err);
        return r;
    }
    std::string config() const { return windowsPath(m_dir / "appConfig.xml"); }

    std::string m_wine, m_program, m_links;
    TempFolder m_dir;
    std::vector<std::unique_ptr<ModuleSimulator>> m_simulators;
};

} // namespace

TEST_F(VyrnctlWineTest, ApplyWritesTheEighteenValuesAndVerifiesThem)
{
    ModuleSimulator& module = simulatorOn(21);
    const ProcessResult r = vyrnctl({"apply", "--port", "COM21", "--config", config(), "--verify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("applied: " + std::to_string(kApplyWriteCount) + " writes, verified by the module's CRC-32 check\n"),
              std::string::npos)
        << r.out;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> writes;
    for (const WriteRecord& w : module.writes())
        writes.emplace_back(w.id, w.value);
    EXPECT_EQ(writes, kDefaultApplyWrites);
    EXPECT_TRUE(fs::exists(m_dir / "appConfig.xml"));
    EXPECT_FALSE(module.inConfigMode());
}

TEST_F(VyrnctlWineTest, ReadPrintsTheModulesValues)
{
    simulatorOn(22);
    const ProcessResult r = vyrnctl({"read", "--port", "\\\\.\\COM22", "--baud", "115200"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "protocol version: 4\nfirmware version: 0x00010000\nserial number: 1446051841\n"
              "range index: 2\nframe count: 17\n"
              "gate 0 threshold: 60000\ngate 1 threshold: 6000\ngate 2 threshold: 1000\n"
              "gate 3 threshold: 600\ngate 4 threshold: 550\ngate 5 threshold: 550\n"
              "gate 6 threshold: 550\ngate 7 threshold: 450\ngate 8 threshold: 400\n"
              "gate 9 threshold: 400\ngate 10 threshold: 400\ngate 11 threshold: 400\n"
              "gate 12 threshold: 400\ngate 13 threshold: 390\ngate 14 threshold: 390\n"
              "gate 15 threshold: 290\n");
}

TEST_F(VyrnctlWineTest, ExportWritesTheDefaultsFileByteForByte)
{
    const ProcessResult r = vyrnctl({"export", "--config", config(), "--out", windowsPath(m_dir / "Setting.xml")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileText((m_dir / "Setting.xml").string()), kDefaultSettingXml);
}

// The command line is UTF-16 on Windows and UTF-8 inside: every path given there names the
// file it spells, and every message names it back the same way.
TEST_F(VyrnctlWineTest, PathsOutsideTheAnsiCodePageNameTheFilesTheySpell)
{
    const fs::path folder = m_dir / kName;
    fs::create_directory(folder);
    writeAll(folder / "appConfig.xml", "<AppConfig DetectMaxRange=\"24.05\" InactiveTime=\"76\"/>");
    const fs::path settings = folder / (kName + ".xml");
    ProcessResult r = vyrnctl({"export", "--config", windowsPath(folder / "appConfig.xml"), "--out", windowsPath(settings)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The farthest choice (a hair beyond it selects it); the longest delay.
    EXPECT_EQ(fileText(settings.string()),
              "<?xml version=\"1.0\"?>\n<Setting\n\tMAX_RANGE_IDX=\"31\"\n\tINACTIVE_FRAME_NUM=\"253\"\n"
              "\tthreshold=\"60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290, \" />\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{kName + ".xml", "appConfig.xml"}));

    // --config in a folder not there yet: made under its own name.
    const fs::path made = m_dir / (kName + "-2");
    r = vyrnctl({"export", "--config", windowsPath(made / "appConfig.xml"), "--out", windowsPath(made / "Setting.xml")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileText((made / "appConfig.xml").string()), "<?xml version=\"1.0\"?>\n<AppConfig />\n");
    EXPECT_EQ(fileText((made / "Setting.xml").string()), kDefaultSettingXml);

    // The values of the exported file reach the module.
    ModuleSimulator& module = simulatorOn(27);
    r = vyrnctl({"apply", "--settings", windowsPath(settings), "--json", "--port", "COM27"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(module.writes().size(), kApplyWriteCount) << r.out;
    EXPECT_EQ(module.writes()[0].value, 31u);  // the range index
    EXPECT_EQ(module.writes()[1].value, 253u); // the frames of delay

    // Messages name the file as it was given.
    const std::string missing = windowsPath(folder / "missing" / (kName + ".xml"));
    r = vyrnctl({"export", "--config", windowsPath(folder / "appConfig.xml"), "--out", missing});
    EXPECT_EQ(r.exitCode, 9);
    EXPECT_NE(r.err.find("vyrnctl: cannot write " + missing + ": "), std::string::npos) << r.err;
    r = vyrnctl({"apply", "--settings", missing, "--port", "COM27", "--json"});
    EXPECT_NE(r.err.find("vyrnctl: cannot read " + missing + ": "), std::string::npos) << r.err;
    EXPECT_EQ(module.writes().size(), kApplyWriteCount);
}

TEST_F(VyrnctlWineTest, ManyModulesAsJsonFromSettingXml)
{
    ModuleSimulator& a = simulatorOn(23);
    ModuleSimulator& b = simulatorOn(24);
    writeAll(m_dir / "Setting.xml", kDefaultSettingXml);
    const ProcessResult r = vyrnctl({"apply", "--settings", windowsPath(m_dir / "Setting.xml"), "--verify", "--json",
                                     "--port", "COM23", "--port", "COM24"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> modules = lines(r.out);
    ASSERT_EQ(modules.size(), 2u) << r.out;
    for (const std::string& line : modules) {
        const json m = json::parse(line);
        EXPECT_EQ(m["outcome"], "succeeded") << line;
        EXPECT_EQ(m["verify"]["result"], "matched") << line;
        EXPECT_EQ(m["writes"].size(), kApplyWriteCount);
    }
    EXPECT_EQ(a.writes().size(), kApplyWriteCount);
    EXPECT_EQ(b.writes().size(), kApplyWriteCount);
}

// The settings and the log under names no ANSI code page holds.
TEST_F(VyrnctlWineTest, StationLogsAModuleAndStopsOnCtrlC)
{
    SimulatorOptions numbered;
    numbered.identity.serialNumber = 101;
    simulatorOn(25, numbered);
    const fs::path settings = m_dir / (kName + ".xml");
    writeAll(settings, kDefaultSettingXml);
    const fs::path log = m_dir / (kName + ".jsonl");
    const fs::path err = m_dir / "station.err";
    RunningProcess station = startProcess({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"" + err.string() + "\"", m_wine,
                                           m_program, "station", "--settings", windowsPath(settings),
                                           "--verify", "--log", windowsPath(log), "--port", "COM25",
                                           "--operator", "Li Na"});
    ASSERT_GT(station.pid, 0);
    const std::string printed = unixLines(readLine(station));
    EXPECT_EQ(printed.rfind("PASS COM25: serial 101, ", 0), 0u) << printed << fileText(err.string());
    // Wine turns SIGINT into the console's Ctrl-C.
    EXPECT_EQ(stopProcess(station, SIGINT), 0) << fileText(err.string());
    const std::vector<std::string> records = lines(fileText(log.string()));
    ASSERT_EQ(records.size(), 1u);
    const json record = json::parse(records[0]);
    EXPECT_EQ(record["result"], "PASS");
    EXPECT_EQ(record["serial_number"], 101u);
    EXPECT_EQ(record["operator"], "Li Na");
    EXPECT_EQ(record["settings_file"], kName + ".xml");
    EXPECT_FALSE(record["host"].get<std::string>().empty());
}

TEST_F(VyrnctlWineTest, MonitorPrintsReportsAndRecordsThem)
{
    simulatorOn(26);
    const fs::path csv = m_dir / (kName + ".csv");
    const ProcessResult r = vyrnctl({"monitor", "--port", "COM26", "--seconds", "2", "--json", "--csv",
                                     windowsPath(csv), "--config", config()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> reports = lines(r.out);
    ASSERT_GE(reports.size(), 3u) << r.out; // a frame every 300 ms
    EXPECT_EQ(json::parse(reports.front())["energy"].size(), 16u);
    EXPECT_EQ(lines(fileText(csv.string())).size(), reports.size() + 1) << "a header and a row per report";
}

TEST_F(VyrnctlWineTest, PortsListsTheCommPortsOfTheSystem)
{
    const ProcessResult r = vyrnctl({"ports"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // From HARDWARE\DEVICEMAP\SERIALCOMM: Wine shows no device interfaces for its ports.
    for (const char* port : {"COM20\n", "COM21\n", "COM28\n"})
        EXPECT_NE(r.out.find(port), std::string::npos) << r.out;
}
