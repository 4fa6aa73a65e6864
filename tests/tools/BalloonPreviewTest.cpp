// SPDX-License-Identifier: Apache-2.0
// balloon-preview as a program: options are not taken for the folder.
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs balloon-preview in `folder` with `args`; its exit status and standard output.
std::pair<int, std::string> preview(const fs::path& folder, const std::vector<std::string>& args)
{
    // The output goes beside the folder, not into it, so that entries() sees only what the program
    // itself wrote.
    const fs::path outPath = folder.parent_path() / (folder.filename().string() + ".out");
    std::vector<std::string> all = {BALLOON_PREVIEW_PATH};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, which must not change from here until the
    // program is started.
    std::vector<char*> argv;
    for (const std::string& a : all)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The change of folder happens in the child before the program is executed, so a relative
    // program path would be looked up from `folder`.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // Stays -1 when the program cannot be started, and is -1 again when a signal ended it, so
    // neither is mistaken for an exit status.
    int code = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // A wait interrupted by a signal is made again; the output is read only after the program
        // has ended and is therefore complete.
        while (waitpid(pid, &status, 0) < 0) {}
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::string out = fileText(outPath.string());
    fs::remove(outPath);
    return {code, out};
}

// Goes down into subfolders and gives paths relative to `folder`, folders included, so even an
// empty folder made by mistake would be found.
std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(BalloonPreview, HelpAndUnknownOptionsWriteNothing)
{
    const TempFolder temporary;
    const fs::path& folder = temporary.path;

    const auto [helpCode, helpOut] = preview(folder, {"--help"});
    EXPECT_EQ(helpCode, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix; 0u is the position found.
    EXPECT_EQ(helpOut.rfind("Usage: balloon-preview [FOLDER]\n", 0), 0u) << helpOut;
    EXPECT_TRUE(entries(folder).empty());

    // An unknown option and a second folder are both usage errors, with exit status 2, and not
    // even the folder "a" may be made.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-x"}, {"a", "b"}}) {
        EXPECT_EQ(preview(folder, args).first, 2) << args[0];
        EXPECT_TRUE(entries(folder).empty()) << args[0];
    }

    // After "--" nothing is an option any more, so "--pictures" is taken as the name of the folder
    // to make.
    const auto [code, out] = preview(folder, {"--", "--pictures"});
    EXPECT_EQ(code, 0);
    // The full list in sorted order, the new folder first and its seven pictures after it; a
    // missing picture fails the test as surely as an extra one.
    const std::vector<std::string> expected = {
        "--pictures", "--pictures/balloon-close-hover.png",
        "--pictures/balloon-kind0.png", "--pictures/balloon-kind1.png",
        "--pictures/balloon-kind2.png", "--pictures/balloon-kind3.png",
        "--pictures/balloon-stacked.png", "--pictures/balloon-two-line-title.png"};
    EXPECT_EQ(entries(folder), expected);
}
