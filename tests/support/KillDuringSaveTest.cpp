// SPDX-License-Identifier: Apache-2.0
// A save killed at any moment leaves the former or the new document, never anything else,
// and the temporary files of killed saves do not pile up.
#include "support/SafeFile.h"

#include "tests/common/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <unistd.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

using vyrn::support::replaceFileSafely;

namespace fs = std::filesystem;

namespace {

constexpr unsigned kSeed = 20240917;
constexpr int kKills = 300;
constexpr auto kTimeBudget = std::chrono::seconds(30); // only a slow machine comes near it

// A SIGKILL loses nothing the kernel already holds, so memory-backed files show the same
// as a disk, at a fraction of the time each save's syncs take there.
struct MemoryFolder
{
    fs::path path;
    MemoryFolder()
    {
        std::error_code error;
        const fs::path base = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
                                  ? fs::path("/dev/shm")
                                  : fs::temp_directory_path();
        path = base / ("vyrn-kill-" + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    ~MemoryFolder() { fs::remove_all(path); }
    fs::path operator/(const char* name) const { return path / name; }
};

std::string document(char fill, std::size_t size)
{
    std::string text = "<?xml version=\"1.0\"?>\n<Setting\n\tthreshold=\"";
    text.append(size, fill);
    return text + "\" />\n";
}

int strayTemporaries(const fs::path& folder)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().rfind(".Setting.xml.", 0) == 0;
    return count;
}

// Saves the two documents in turn for ever: one byte on `done` as it starts, then one after
// each save.
[[noreturn]] void saveForEver(const fs::path& file, const std::string& a, const std::string& b, int done)
{
    [[maybe_unused]] const ssize_t started = ::write(done, "r", 1);
    for (unsigned i = 0;; ++i) {
        if (replaceFileSafely(file, i % 2 ? b : a).ok())
            [[maybe_unused]]
            const ssize_t ignored = ::write(done, "s", 1);
    }
}

TEST(KillDuringSave, EveryKillLeavesOneWholeDocument)
{
    MemoryFolder folder;
    const fs::path file = folder / "Setting.xml";
    // One small and one large document, so that kills land in every step of a save.
    const std::string small = document('1', 200), large = document('2', std::size_t{256} * 1024);
    ASSERT_TRUE(replaceFileSafely(file, small).ok());

    // Kill after up to three saves' time, so that most children finish a save or two.
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(replaceFileSafely(file, i % 2 ? small : large).ok());
    const auto perSave = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started) / 4;
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<long> delay(0, 3 * perSave.count() + 200);

    int kills = 0, lost = 0, killedInsideASave = 0, savesSeen = 0;
    const auto deadline = std::chrono::steady_clock::now() + kTimeBudget;
    while (kills < kKills && std::chrono::steady_clock::now() < deadline) {
        int done[2];
        ASSERT_EQ(::pipe2(done, O_CLOEXEC | O_NONBLOCK), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            saveForEver(file, small, large, done[1]);
        ::close(done[1]);
        // The random moment counts from the child's start: a fork slowed by a loaded machine
        // or a sanitizer would otherwise swallow the delay and every kill would land before
        // the first save.
        pollfd ready{done[0], POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 30000), 1) << "the child never started";
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ++kills;

        char bytes[4096];
        int saves = 0;
        for (ssize_t n; (n = ::read(done[0], bytes, sizeof bytes)) > 0;)
            saves += static_cast<int>(std::count(bytes, bytes + n, 's'));
        ::close(done[0]);
        savesSeen += saves;

        const std::string text = readAll(file);
        lost += text != small && text != large;
        ASSERT_TRUE(text == small || text == large) << "kill " << kills << ": " << text.size() << " bytes";
        const int strays = strayTemporaries(folder.path);
        killedInsideASave += strays > 0;
        // A child that finished a save removed what earlier kills left: at most its own remains.
        if (saves > 0) {
            ASSERT_LE(strays, 1) << "kill " << kills;
        }
    }
    EXPECT_GE(kills, 100) << "the time budget allowed too few kills";
    EXPECT_GT(killedInsideASave, 0);
    ASSERT_TRUE(replaceFileSafely(file, small).ok());
    EXPECT_EQ(strayTemporaries(folder.path), 0);

    RecordProperty("kills", kills);
    RecordProperty("kills_inside_a_save", killedInsideASave);
    RecordProperty("files_lost", lost);
    std::printf("kills %d (inside a save %d), saves completed %d, files lost %d, %lld us a save\n", kills,
                killedInsideASave, savesSeen, lost, static_cast<long long>(perSave.count()));
}

} // namespace
