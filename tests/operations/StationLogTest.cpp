// SPDX-License-Identifier: Apache-2.0
#include "operations/StationLog.h"
#include "operations/StationRecords.h"
#include "support/SafeFile.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using vyrn::ops::portsFolderLockFile;
using vyrn::ops::readLogLines;
using vyrn::ops::StationLock;
using vyrn::ops::StationLog;
using vyrn::support::FILE_NOT_REGULAR;
using vyrn::support::FileStatus;

namespace {

namespace fs = std::filesystem;

// Reads in binary so a missing last newline stays visible. A file that cannot be opened gives an
// empty string, so callers that care whether it exists must ask separately.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class StationLogTest : public ::testing::Test
{
protected:
    TempFolder m_temporary;
    // Must stay declared after m_temporary: members are initialised in declaration order, and this
    // one copies the folder's path.
    const fs::path m_dir = m_temporary.path;
};

} // namespace

TEST_F(StationLogTest, AppendsOneLinePerRecordAfterWhatWasThere)
{
    const fs::path path = m_dir / "station.log";
    // The temporary stream closes at the end of the statement, so the old line is on disk before
    // the log opens the file.
    std::ofstream(path) << "{\"old\":1}\n";
    {
        StationLog log;
        ASSERT_TRUE(log.open(path));
        EXPECT_TRUE(log.append("{\"n\":1}"));
        EXPECT_TRUE(log.append("{\"n\":2}"));
    }
    StationLog again;
    ASSERT_TRUE(again.open(path));
    EXPECT_TRUE(again.append("{\"n\":3}"));
    EXPECT_EQ(contents(path), "{\"old\":1}\n{\"n\":1}\n{\"n\":2}\n{\"n\":3}\n");
    struct stat info
    {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(StationLogTest, ALineCutShortMovesToASideFileAndLeavesOnlyWholeLines)
{
    const fs::path path = m_dir / "station.log";
    const fs::path side = m_dir / "station.log.torn";
    // Each case gives the log before opening, what must stay in it and what must reach the side
    // file. The split falls after the last newline, and the moved part gains a newline of its own.
    // The 9000-byte tail is longer than a 4096 or 8192 byte block, so the newline before it lies
    // further back than one such read.
    const struct
    {
        std::string log;
        std::string kept;
        std::string moved;
    } cases[] = {
        {"{\"n\":1}\n{\"n\":2}\n{\"n\":3,\"po", "{\"n\":1}\n{\"n\":2}\n", "{\"n\":3,\"po\n"},
        {"{\"time\":\"2", "", "{\"time\":\"2\n"},
        {std::string(5000, 'x') + "\n" + std::string(9000, 'y'), std::string(5000, 'x') + "\n",
         std::string(9000, 'y') + "\n"},
        {"{\"n\":1}\n", "{\"n\":1}\n", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.log;
        // The side file gathers cuts across opens, so one left from the previous case would spoil
        // this comparison.
        fs::remove(side);
        // The reader must skip a cut last line as well: the first case counts two lines with or
        // without its tail.
        EXPECT_EQ(readLogLines(c.log).size(), readLogLines(c.kept).size());
        StationLog log;
        fs::path torn;
        ASSERT_TRUE(log.open(path, nullptr, &torn));
        EXPECT_EQ(contents(path), c.kept);
        EXPECT_EQ(torn, c.moved.empty() ? fs::path() : side);
        EXPECT_EQ(fs::exists(side) ? contents(side) : "", c.moved);
        EXPECT_TRUE(log.append("{\"n\":4}"));
        EXPECT_EQ(contents(path), c.kept + "{\"n\":4}\n");
    }
    // A second cut joins the first in the side file.
    for (const char* cut : {"{\"a", "{\"b"}) {
        // The last case left one whole line in the log and no side file, so the side file ends up
        // with just these two cuts.
        std::ofstream(path, std::ios::binary | std::ios::app) << cut;
        StationLog again;
        ASSERT_TRUE(again.open(path));
    }
    EXPECT_EQ(contents(side), "{\"a\n{\"b\n");
    EXPECT_EQ(contents(path), "{\"n\":4}\n");
}

TEST_F(StationLogTest, ALockIsRefusedToASecondHolderWithTheFirstNamedAndFreedWithIt)
{
    const fs::path file = m_dir / "station.log.lock";
    std::string holder;
    {
        StationLock first;
        ASSERT_EQ(first.take(file, &holder), StationLock::Result::Taken);
        StationLock second;
        // Both holders live in one process, so the lock has to conflict there too; a classic fcntl
        // record lock, owned by the process, would not.
        EXPECT_EQ(second.take(file, &holder), StationLock::Result::Held);
        EXPECT_EQ(holder.rfind("pid " + std::to_string(getpid()) + " on host ", 0), 0u) << holder;
    }
    EXPECT_FALSE(fs::exists(file));
    StationLock third;
    EXPECT_EQ(third.take(file, &holder), StationLock::Result::Taken);
    // Two spellings of one folder must lead to the same lock file, or two stations could each take
    // a lock for the same ports.
    EXPECT_EQ(portsFolderLockFile(m_dir), portsFolderLockFile(m_dir / "." / ""));
    EXPECT_NE(portsFolderLockFile(m_dir), portsFolderLockFile(m_dir / "other"));
}

TEST_F(StationLogTest, RefusesWhatIsNoRegularFile)
{
    StationLog log;
    FileStatus status;
    EXPECT_FALSE(log.open(m_dir, &status));
    EXPECT_FALSE(status.ok());
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Nobody has the other end of this FIFO open, so a plain blocking open for reading or writing
    // alone would hang the test here.
    EXPECT_FALSE(log.open(fifo, &status));
    EXPECT_EQ(status.error, FILE_NOT_REGULAR);
    // A failed open leaves nothing to append to, so the append must report failure as well.
    EXPECT_FALSE(log.append("{}", &status));
    EXPECT_FALSE(log.open(m_dir / "missing" / "station.log", &status));
    EXPECT_EQ(status.error, ENOENT);
}

namespace {

// Runs `body` in a child that may write no file beyond `bytes` (a full disk, as a file size
// limit shows it to root and to a user alike); its result becomes the exit status.
int withFileLimit(rlim_t bytes, const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // By default SIGXFSZ kills the process; ignored, it lets the oversized write fail with
        // EFBIG, which the bodies check for.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        // The limit is lowered in the child alone, leaving the test process free to write. _exit
        // skips the exit handlers and stream buffers copied from the parent; 125 stands apart from
        // the bodies' own results of 0 to 3.
        _exit(setrlimit(RLIMIT_FSIZE, &limit) == 0 ? body() : 125);
    }
    int status = 0;
    // The fork result is tested first because waitpid with -1 would wait for any child.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// A full disk: what could not be written whole leaves no trace in the log, nor in its side
// file, nor a side file of nothing.
TEST_F(StationLogTest, AFullDiskLeavesTheLogAndItsSideFileAsTheyWere)
{
    const fs::path path = m_dir / "station.log";
    const fs::path side = m_dir / "station.log.torn";
    const std::string whole = std::string(999, 'x') + "\n";
    std::ofstream(path, std::ios::binary) << whole;
    // The record's first bytes fit below the limit, the rest does not.
    EXPECT_EQ(withFileLimit(1024, [&] {
                  StationLog log;
                  FileStatus status;
                  if (!log.open(path))
                      return 1;
                  if (log.append("{\"n\":1,\"pad\":\"" + std::string(300, 'p') + "\"}", &status))
                      return 2;
                  return status.error == EFBIG ? 0 : 3;
              }),
              0);
    EXPECT_EQ(contents(path), whole);

    // A cut last line that the side file cannot take: nothing moves, nothing is made.
    const std::string cut = "{\"time\":\"" + std::string(700, 't');
    // The cut is 709 bytes, too long for the 512-byte limit whether the side file is new or
    // already holds 4 bytes.
    for (const bool sideThere : {false, true}) {
        SCOPED_TRACE(sideThere);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole << cut;
        fs::remove(side);
        if (sideThere)
            std::ofstream(side, std::ios::binary) << "{\"a\n";
        EXPECT_EQ(withFileLimit(512, [&] {
                      StationLog log;
                      FileStatus status;
                      fs::path torn;
                      if (log.open(path, &status, &torn))
                          return 1;
                      // Even on failure the caller learns which side file was concerned.
                      return status.error == EFBIG && torn == side ? 0 : 2;
                  }),
                  0);
        EXPECT_EQ(contents(path), whole + cut);
        EXPECT_EQ(fs::exists(side), sideThere);
        if (sideThere) {
            EXPECT_EQ(contents(side), "{\"a\n");
        }
    }
}

// A failed module's record names what went wrong by a code a report can count.
TEST(StationRecords, FailureCodesNameWhatWentWrong)
{
    using vyrn::ops::ApplyStop;
    using vyrn::ops::ModuleOutcome;
    using vyrn::ops::ModuleResult;
    // The error alone does not settle the code: NoAnswer becomes "read_back_failed" when verifying
    // but "no_answer" when writing or opening.
    const struct
    {
        ModuleOutcome outcome;
        RadarDeviceErrorCode error;
        const char* code;
    } cases[] = {
        {ModuleOutcome::WriteFailed, RadarDeviceErrorCode::Refused, "refused_value"},
        {ModuleOutcome::WriteFailed, RadarDeviceErrorCode::DeviceGone, "unplugged_during_write"},
        {ModuleOutcome::WriteFailed, RadarDeviceErrorCode::NoAnswer, "no_answer"},
        {ModuleOutcome::WriteFailed, RadarDeviceErrorCode::Interrupted, "interrupted"},
        {ModuleOutcome::VerifyDiffers, RadarDeviceErrorCode::None, "read_back_differs"},
        {ModuleOutcome::VerifyFailed, RadarDeviceErrorCode::NoAnswer, "read_back_failed"},
        {ModuleOutcome::NotOpened, RadarDeviceErrorCode::NoAnswer, "no_answer"},
        {ModuleOutcome::NotOpened, RadarDeviceErrorCode::PermissionDenied, "port_failed"},
    };
    for (const auto& c : cases) {
        ModuleResult r;
        r.port = "/dev/ttyUSB0";
        r.outcome = c.outcome;
        r.error.code = c.error;
        r.error.message = "cause";
        r.apply.state = c.outcome == ModuleOutcome::NotOpened ? vyrn::ops::ApplyState::NotConnected
                                                              : vyrn::ops::ApplyState::NothingChanged;
        // VerifyFailed also gets the WriteFailed stop here, so its row differs from the unanswered
        // write only in the outcome.
        r.apply.stop = c.outcome == ModuleOutcome::VerifyDiffers ? ApplyStop::ReadBackDiffers : ApplyStop::WriteFailed;
        const auto failures = vyrn::ops::recordFailures(r);
        // Must be an ASSERT, as the lines below index the first failure.
        ASSERT_EQ(failures.size(), 1u) << c.code;
        EXPECT_EQ(failures[0].code, c.code);
        EXPECT_FALSE(failures[0].words.empty()) << c.code;
    }
    ModuleResult passed;
    passed.outcome = ModuleOutcome::Succeeded;
    passed.apply.state = vyrn::ops::ApplyState::Verified;
    EXPECT_TRUE(vyrn::ops::recordFailures(passed).empty());
}
