// SPDX-License-Identifier: Apache-2.0
// vyrnctl as an installed copy (PREFIX/bin beside the desktop entry) on its first run: every
// command that reads or stores appConfig.xml makes the user's folder for it.
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using vyrn::sim::emptyScene;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;

namespace fs = std::filesystem;

namespace {

// Lays out an installed tree in a temporary folder, points the user's folders into it and starts
// two simulated modules. The tests run the copy at `m_program`, not the built program, because
// where it stands is part of what is tested.
class VyrnctlInstalledTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir / "usr/bin");
        fs::copy_file(VYRNCTL_PATH, m_program);
        fs::create_directories(m_dir / "usr/share/applications");
        writeAll(m_dir / "usr/share/applications/com.kelto.VyrnTool.desktop", "[Desktop Entry]\n");
        fs::create_directories(m_dir / "home");
        ::setenv("HOME", (m_dir / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        // Links to both simulators under fixed names, for the command that searches a folder with
        // `--ports-dir` instead of being given ports.
        fs::create_directories(m_dir / "ports");
        for (const char* name : {"a", "b"}) {
            SimulatorOptions o;
            o.frameMs = 50;
            o.scene = emptyScene(3);
            // Stored before it is started: if `start()` fails, the assertion leaves SetUp, and
            // TearDown still finds the simulator and stops it.
            m_simulators.push_back(std::make_unique<ModuleSimulator>(o));
            std::string error;
            ASSERT_TRUE(m_simulators.back()->start(&error)) << error;
            fs::create_symlink(m_simulators.back()->devicePath(), m_dir / "ports" / name);
        }
    }
    void TearDown() override
    {
        for (auto& simulator : m_simulators)
            simulator->stop();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    std::string port(std::size_t i) const { return m_simulators[i]->devicePath(); }

    // Must stay above the two paths, whose initializers use it: members are initialized in the
    // order they are declared. Being first, it is also destroyed last, after the simulators.
    TempFolder m_dir;
    fs::path m_program = m_dir / "usr/bin/vyrnctl";
    fs::path m_config = m_dir / "config/vyrntool/appConfig.xml";
    std::vector<std::unique_ptr<ModuleSimulator>> m_simulators;
};

} // namespace

TEST_F(VyrnctlInstalledTest, EveryCommandMakesTheConfigurationFolderOnFirstRun)
{
    // Covers one port, several ports, JSON output and a folder search for `apply`, then the other
    // commands that need the configuration.
    const std::vector<std::vector<std::string>> commands = {
        {"apply", "--port", port(0)},
        {"apply", "--port", port(0), "--port", port(1)},
        {"apply", "--port", port(0), "--json"},
        {"apply", "--all", "--ports-dir", (m_dir / "ports").string()},
        {"export", "--out", (m_dir / "Setting.xml").string()},
        {"monitor", "--port", port(0), "--seconds", "1"},
        {"calibrate", "--port", port(0), "--seconds", "5", "--save"},
    };
    for (const auto& command : commands) {
        std::string words;
        for (const std::string& word : command)
            words += " " + word;
        // Puts every command back to a first run; otherwise the folder left by the one before
        // would satisfy the checks.
        fs::remove_all(m_dir / "config");
        std::vector<std::string> args{m_program.string()};
        args.insert(args.end(), command.begin(), command.end());
        const ProcessResult r = runProcess(args);
        EXPECT_EQ(r.exitCode, 0) << words << "\n"
                                 << r.err;
        struct stat folder = {};
        // A missing folder or file is reported with the command's words and the loop goes on, so
        // one failing command does not hide the results of the rest.
        if (::stat(m_config.parent_path().c_str(), &folder) != 0 || !fs::is_regular_file(m_config)) {
            ADD_FAILURE() << words << ": no " << m_config;
            continue;
        }
        // The mask drops the file type bits, leaving the permissions: the folder is open to its
        // owner alone.
        EXPECT_EQ(folder.st_mode & 0777, 0700u) << words;
        // The settings must go to the user's folder and not beside the installed program.
        EXPECT_FALSE(fs::exists(m_dir / "usr/bin/appConfig.xml")) << words;
        if (command.front() == "calibrate") {
            // The measured rows are what the run was for.
            EXPECT_NE(r.out.find("stored in " + m_config.string()), std::string::npos) << r.out;
            const std::string stored = readAll(m_config);
            // Rows 0 to 9 must each be stored as an attribute. Only their presence is checked,
            // since the values are measured.
            for (int row = 0; row < 10; ++row)
                EXPECT_NE(stored.find("ThresholdLevel_" + std::to_string(row) + "=\""), std::string::npos) << stored;
        }
    }
}
