// SPDX-License-Identifier: Apache-2.0
// vyrntool's command line, by running the program: a copy in a folder of its own, which
// makes it a portable copy that creates appConfig.xml beside itself as the window opens.
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Copies the program into a temporary folder, starts it with given arguments and judges it by its
// exit code, its two output streams and whether appConfig.xml appears beside it. SetUp makes the
// copy and sets the environment, which the child receives through environ; run() starts the child,
// polls it and gathers an Outcome for the test to compare. The settings file is the only sign of
// an opened window, so it must be absent before each run.
extern char** environ;

namespace {

struct Outcome
{
    bool openedWindow = false;
    int exitCode = -1; // -1 when it did not exit normally
    std::string out;
    std::string err;
};

class CommandLineTest : public ::testing::Test
{
protected:
    // Must stay ahead of program, whose initializer uses it. Each test gets a fixture, and so a
    // folder, of its own.
    TempFolder folder;
    std::filesystem::path program = folder / "vyrntool";

    void SetUp() override
    {
        std::filesystem::copy_file(VYRNTOOL_PATH, program);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1); // the log
    }

    // Runs the program until it exits, or until it has started the window (the window is
    // then ended with SIGTERM, as a desktop session would).
    Outcome run(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{program.string()};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of `all`, which therefore must not grow or change
        // until the spawn is done.
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const std::string outPath = folder / "out", errPath = folder / "err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Files rather than pipes: a child with much to say cannot block on a full pipe while
        // run() only polls. O_TRUNC clears what an earlier run in the same folder wrote.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        // The error comes back as the return value, not in errno. Without a child there is nothing
        // to wait for, and the outcome keeps its exit code of -1.
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        Outcome outcome;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << program;
            return outcome;
        }
        int status = 0;
        // With WNOHANG, 0 means still running. Once the child has ended, the call returns its pid,
        // fills status and reaps it.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::filesystem::exists(folder / "appConfig.xml")) {
                outcome.openedWindow = true;
                ::kill(pid, SIGTERM);
                ::waitpid(pid, &status, 0);
                // The child is already reaped by the blocking wait, so going round again would
                // wait for a process that no longer exists.
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // waits on either of the two events
        }
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = readAll(outPath);
        outcome.err = readAll(errPath);
        return outcome;
    }
};

constexpr const char* kUsageStart = "Usage: vyrntool ";

TEST_F(CommandLineTest, WhatIsNoOptionOfOursOrQtsPrintsTheUsageAndEndsWithTwo)
{
    const struct
    {
        std::vector<std::string> args;
        std::string complaint;
    } cases[] = {
        {{"--bogus"}, "vyrntool: unknown option: --bogus\n"},
        {{"-x"}, "vyrntool: unknown option: -x\n"},
        {{"Setting.xml"}, "vyrntool: unexpected argument: Setting.xml\n"},
        // Qt's own options before and after are taken; the rest is still refused.
        {{"-platform", "offscreen", "-reverse", "--bogus"}, "vyrntool: unknown option: --bogus\n"},
        {{"--bogus", "-style", "fusion"}, "vyrntool: unknown option: --bogus\n"},
        // The station's options belong to it, and each takes its value.
        {{"--settings", "Setting.xml"}, "vyrntool: option of --station only: --settings\n"},
        {{"--station", "--log"}, "vyrntool: option needs a value: --log\n"},
        {{"--station", "--bogus"}, "vyrntool: unknown option: --bogus\n"},
        {{"--replay"}, "vyrntool: option needs a value: --replay\n"},
        {{"--station", "--replay", "walk.csv"}, "vyrntool: --replay and --station open different windows\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Outcome outcome = run(c.args);
        EXPECT_FALSE(outcome.openedWindow);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.find(c.complaint + kUsageStart) != std::string::npos, true) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "appConfig.xml"));
    }
    // What it said on standard error is in its log too, each line after its time.
    const std::string log = readAll(folder / "state" / "vyrntool" / "logs" / "vyrntool.log");
    EXPECT_NE(log.find("Z vyrntool: unknown option: --bogus\n"), std::string::npos) << log;
}

TEST_F(CommandLineTest, HelpAndVersionAnswerOnStandardOutput)
{
    const Outcome help = run({"--help"});
    EXPECT_FALSE(help.openedWindow);
    EXPECT_EQ(help.exitCode, 0);
    // Searching backwards from position 0 can match only there, so this tests that the output
    // begins with the usage.
    EXPECT_EQ(help.out.rfind(kUsageStart, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Exit status: 0 done, 1 no display to show the window on, 2 bad command line."),
              std::string::npos);
    EXPECT_EQ(help.err, "");

    const Outcome version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vyrntool " VYRN_VERSION "\n");
}

TEST_F(CommandLineTest, QtsOwnOptionsStillOpenTheWindow)
{
    // Mixes options with one dash and with two, and with and without a value. The exit code is not
    // checked, since run() itself ends the program.
    const Outcome outcome = run({"-platform", "offscreen", "-reverse", "--style", "fusion"});
    EXPECT_TRUE(outcome.openedWindow) << outcome.err;
}

TEST_F(CommandLineTest, APlatformOnTheCommandLineStandsInForTheDisplay)
{
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // With the three variables gone, the option is the only thing that names a platform.
    EXPECT_TRUE(run({"-platform", "offscreen"}).openedWindow);
    // Left in place, the file would make the next run count as having opened a window.
    std::filesystem::remove(folder / "appConfig.xml");

    const Outcome none = run({});
    EXPECT_FALSE(none.openedWindow);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "vyrntool: no display to show the window on (DISPLAY is not set)\n");
}

} // namespace
