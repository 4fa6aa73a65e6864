// SPDX-License-Identifier: Apache-2.0
#include "support/SafeFile.h"

#include "tests/common/TempFolder.h"
#include "tests/support/AsNobody.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <gtest/gtest.h>

using vyrn::support::currentSaveSystemCalls;
using vyrn::support::FILE_NOT_REGULAR;
using vyrn::support::FileStatus;
using vyrn::support::readRegularFile;
using vyrn::support::replaceFileSafely;
using vyrn::support::SaveSystemCalls;

namespace fs = std::filesystem;

namespace {

// The two texts differ in length as well as in content (kNew is one byte longer), so a save that
// mixed them up or left a tail behind would show in a plain comparison.
const std::string kOld = "<?xml version=\"1.0\"?>\n<AppConfig\n\tInactiveTime=\"9\" />\n";
const std::string kNew = "<?xml version=\"1.0\"?>\n<AppConfig\n\tInactiveTime=\"12\" />\n";

// Names starting with a dot are listed too, which is how a leftover temporary file is noticed.
// They are sorted because a folder is read in no fixed order.
std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Something that is not a regular file, made in `folder`: a folder, a pipe, a private
// device node (the machine's null device), a socket.
struct Oddity
{
    // Also used as the entry's file name, with "-link" added for the symbolic link to it.
    const char* kind;
    // An ASSERT inside one of these leaves only the lambda: the test is marked as failed, but its
    // loop goes on.
    std::function<void(const fs::path&)> make;
};

const std::vector<Oddity>& oddities()
{
    static const std::vector<Oddity> all = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0) << std::strerror(errno); }},
        {"device", [](const fs::path& p) {
             // Making a device node needs root's rights, so the tests that walk this list must run
             // with them.
             ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
         }},
        {"socket", [](const fs::path& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // The address starts zeroed and the copy stops one byte short, so the path keeps its
             // terminating null; the folder's path must be short enough to fit.
             std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
             // It is bind that makes the entry in the folder, and closing the descriptor does not
             // remove it, so the socket is still there for the test.
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
             ::close(fd);
         }},
    };
    return all;
}

// Looks at the entry itself and not at what a link points to, so a link replaced by a file would
// be seen. When lstat fails the zeroed struct gives 0, which equals no file type.
mode_t typeOf(const fs::path& path)
{
    struct stat st = {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & S_IFMT;
}

TEST(ReadRegularFile, ReadsAFileWholeAndRefusesWhatIsNotOneWithoutWaiting)
{
    TempFolder folder;
    // The explicit length keeps the null byte in the middle; without it the string would end after
    // the first letter.
    writeAll(folder / "plain", std::string("a\0b", 3));
    std::string bytes;
    EXPECT_TRUE(readRegularFile(folder / "plain", bytes).ok());
    EXPECT_EQ(bytes, std::string("a\0b", 3));

    EXPECT_EQ(readRegularFile(folder / "missing", bytes).error, ENOENT);
    // A path that goes on below a regular file gives ENOTDIR, distinct from the ENOENT of a name
    // that is not there.
    EXPECT_EQ(readRegularFile(folder / "plain" / "below", bytes).error, ENOTDIR);

    for (const Oddity& odd : oddities()) {
        const fs::path path = folder.path / odd.kind;
        odd.make(path);
        fs::create_symlink(path, folder.path / (std::string(odd.kind) + "-link"));
        // A pipe with no writer would block an ordinary open for ever.
        EXPECT_EQ(readRegularFile(path, bytes).error, FILE_NOT_REGULAR) << odd.kind;
        // The link is followed and what it leads to is judged, so it gives the same answer as the
        // entry itself.
        EXPECT_EQ(readRegularFile(folder.path / (std::string(odd.kind) + "-link"), bytes).error, FILE_NOT_REGULAR)
            << odd.kind;
        EXPECT_TRUE(bytes.empty());
    }
    EXPECT_EQ((FileStatus{FILE_NOT_REGULAR}.cause()), "not a regular file");

    // A regular file whose read fails: the test's own memory from address 0.
    EXPECT_EQ(readRegularFile("/proc/self/mem", bytes).error, EIO);

    // The limit is the largest size still accepted: 4097 bytes are refused at 4096 with nothing
    // handed back, and read at 4097.
    writeAll(folder / "large", std::string(4097, 'x'));
    EXPECT_EQ(readRegularFile(folder / "large", bytes, 4096).error, EFBIG);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(readRegularFile(folder / "large", bytes, 4097).ok());
}

TEST(ReadRegularFile, AFileTheUserMayNotReadIsAPermissionError)
{
    TempFolder folder;
    writeAll(folder / "secret", kOld);
    ::chmod((folder / "secret").c_str(), 0000);
    // Root reads a file whatever its mode bits say, so the refusal can only be seen as another
    // user. The lambda's result comes back as the error number.
    const int error = runAsNobody([&] {
        std::string bytes;
        return readRegularFile(folder / "secret", bytes).error;
    });
    EXPECT_EQ(error, EACCES);
}

TEST(ReplaceFileSafely, WritesANewFileAndReplacesAnOldOneKeepingItsMode)
{
    TempFolder folder;
    const fs::path file = folder / "Setting.xml";
    ASSERT_TRUE(replaceFileSafely(file, kOld).ok());
    EXPECT_EQ(readAll(file), kOld);

    ::chmod(file.c_str(), 0640);
    // A file put in place by a rename is a new one with a mode of its own, so the old mode has to
    // be carried over to it.
    ASSERT_TRUE(replaceFileSafely(file, kNew).ok());
    EXPECT_EQ(readAll(file), kNew);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    EXPECT_EQ(entriesOf(folder.path), std::vector<std::string>{"Setting.xml"});
}

TEST(ReplaceFileSafely, RefusesTargetsThatAreNotRegularFilesAndLeavesThemAsTheyWere)
{
    TempFolder folder;
    for (const Oddity& odd : oddities()) {
        const fs::path path = folder.path / odd.kind;
        odd.make(path);
        const mode_t type = typeOf(path);
        const fs::path link = folder.path / (std::string(odd.kind) + "-link");
        fs::create_symlink(path, link);
        // The entry is tried by its own name and then through its link. Both types are checked
        // after each try, because a rename onto either name would have put a regular file there.
        for (const fs::path& target : {path, link}) {
            EXPECT_EQ(replaceFileSafely(target, kNew).error, FILE_NOT_REGULAR) << target;
            EXPECT_EQ(typeOf(path), type) << target;
            EXPECT_EQ(typeOf(link), S_IFLNK) << target;
        }
    }
    // Each kind leaves two entries, itself and its link, so any further one would be a leftover of
    // a refused save.
    EXPECT_EQ(entriesOf(folder.path).size(), 2 * oddities().size()); // no temporary file left
}

TEST(ReplaceFileSafely, LinksAreWrittenThroughToTheirTargetsDanglingOnesIncluded)
{
    TempFolder folder;
    fs::create_directory(folder / "real");
    writeAll(folder / "real" / "appConfig.xml", kOld);
    // A relative target counts from the folder of the link, not from the working directory of the
    // test.
    fs::create_symlink("real/appConfig.xml", folder / "first");
    fs::create_symlink(folder / "first", folder / "second"); // a link to a link
    // Its target does not exist yet: the save has to make real/Setting.xml and leave the link
    // standing.
    fs::create_symlink("real/Setting.xml", folder / "dangling");

    ASSERT_TRUE(replaceFileSafely(folder / "second", kNew).ok());
    ASSERT_TRUE(replaceFileSafely(folder / "dangling", kOld).ok());
    EXPECT_EQ(readAll(folder / "real" / "appConfig.xml"), kNew);
    EXPECT_EQ(readAll(folder / "real" / "Setting.xml"), kOld);
    // Content alone would not tell whether a link was followed or replaced by a file, so the links
    // themselves are checked as well.
    EXPECT_TRUE(fs::is_symlink(folder / "first"));
    EXPECT_TRUE(fs::is_symlink(folder / "second"));
    EXPECT_TRUE(fs::is_symlink(folder / "dangling"));

    // Two links that name each other never reach a file; the save must end with ELOOP instead of
    // following them on.
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    EXPECT_EQ(replaceFileSafely(folder / "loop-a", kNew).error, ELOOP);
}

// As an ordinary user: a protected file is refused although its folder would let a
// rename replace it; a writable file in a protected folder is written in place.
TEST(ReplaceFileSafely, HonoursWriteProtectionOfTheFileNotOfTheFolder)
{
    TempFolder folder;
    const fs::path open = folder / "open", closed = folder / "closed";
    fs::create_directory(open);
    fs::create_directory(closed);
    // Owning the folder is what would let this user rename over the read-only file in it, so the
    // EACCES below must come from a check of the file itself.
    giveToNobody(open.c_str());
    writeAll(open / "appConfig.xml", kOld);
    ::chmod((open / "appConfig.xml").c_str(), 0444);
    writeAll(closed / "appConfig.xml", kOld + kOld); // longer than the new text: cut to size
    giveToNobody((closed / "appConfig.xml").c_str());
    ::chmod(closed.c_str(), 0555);
    // The inode is noted before the save. Writing in place keeps it, while a rename would bring in
    // the inode of another file.
    struct stat before = {};
    ::stat((closed / "appConfig.xml").c_str(), &before);

    // The save runs as an unprivileged user, since root would pass both the file's and the
    // folder's write protection.
    EXPECT_EQ(runAsNobody([&] { return replaceFileSafely(open / "appConfig.xml", kNew).error; }), EACCES);
    EXPECT_EQ(readAll(open / "appConfig.xml"), kOld);
    EXPECT_EQ(entriesOf(open), std::vector<std::string>{"appConfig.xml"});

    EXPECT_EQ(runAsNobody([&] { return replaceFileSafely(closed / "appConfig.xml", kNew).error; }), 0);
    EXPECT_EQ(readAll(closed / "appConfig.xml"), kNew);
    struct stat after = {};
    ::stat((closed / "appConfig.xml").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // A file that is not there cannot be made in a folder the user may not write.
    EXPECT_EQ(runAsNobody([&] { return replaceFileSafely(closed / "Setting.xml", kNew).error; }), EACCES);
    ::chmod(closed.c_str(), 0755);
}

TEST(ReplaceFileSafely, RemovesTemporaryFilesOfKilledSavesButNotOfRunningOnes)
{
    TempFolder folder;
    writeAll(folder / ".appConfig.xml.a1B2c3", "half");    // a killed save's
    writeAll(folder / ".appConfig.xml.zzzzzz", "");        // another one, empty
    writeAll(folder / ".Setting.xml.a1B2c3", "half");      // another file's
    writeAll(folder / ".appConfig.xml.toolong", "mine");   // not the pattern
    writeAll(folder / ".appConfig.xml.Q9q9Q9", "running"); // a save still at work
    // The lock is what tells a save at work from a killed one, whose locks the system drops with
    // its descriptors. A flock belongs to this opening of the file, so it also holds against
    // another opening in the same process.
    const int running = ::open((folder / ".appConfig.xml.Q9q9Q9").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    ASSERT_TRUE(replaceFileSafely(folder / "appConfig.xml", kNew).ok());
    ::close(running);
    // Only the two unlocked names with exactly six characters after the target's own name are
    // gone. The list is in byte order, where a dot comes before letters and capitals before small
    // ones.
    EXPECT_EQ(entriesOf(folder.path), (std::vector<std::string>{".Setting.xml.a1B2c3", ".appConfig.xml.Q9q9Q9",
                                                                ".appConfig.xml.toolong", "appConfig.xml"}));
}

// ---- fault injection -------------------------------------------------------------------

// Makes the first call of one kind fail with `error`, and logs every call by kind.
class FaultySystem
{
public:
    // An empty `failing` matches no kind, so such an object only logs. With `noTemporaryFile`
    // every request for a temporary file fails, which drives the save into writing in place.
    FaultySystem(std::string failing, int error, bool noTemporaryFile = false)
        : m_saved(currentSaveSystemCalls()), m_failing(std::move(failing)), m_error(error)
    {
        // The lambdas hold their own copy of the real calls, but reach the log and the counters
        // through `this`. The object must therefore stay where it is for as long as its calls are
        // installed.
        const SaveSystemCalls real = SaveSystemCalls::system();
        SaveSystemCalls& calls = currentSaveSystemCalls();
        calls.open = [=, this](const char* p, int f, mode_t m) { return fault("open") ? -1 : real.open(p, f, m); };
        calls.makeTemporary = [=, this](char* pattern) {
            // This refusal is logged but not counted as the injected fault, so the one fault is
            // still left for the call named in `failing`.
            if (noTemporaryFile) {
                m_log.emplace_back("temporary");
                errno = EACCES;
                return -1;
            }
            return fault("temporary") ? -1 : real.makeTemporary(pattern);
        };
        calls.write = [=, this](int fd, const void* d, std::size_t n) -> ssize_t {
            return fault("write") ? -1 : real.write(fd, d, n);
        };
        calls.fsync = [=, this](int fd) { return fault("fsync") ? -1 : real.fsync(fd); };
        // The descriptor is gone after close whatever it reports.
        calls.close = [=, this](int fd) {
            const bool failing = fault("close");
            // The real close is made even when a failure is reported, so no descriptor leaks.
            // errno is set again afterwards because that close may have changed it.
            const int result = real.close(fd);
            if (failing)
                errno = m_error;
            return failing ? -1 : result;
        };
        calls.rename = [=, this](const char* a, const char* b) { return fault("rename") ? -1 : real.rename(a, b); };
    }
    // Puts back the calls found at construction, so a fault cannot reach into the next test, even
    // when an ASSERT leaves the scope early.
    ~FaultySystem() { currentSaveSystemCalls() = m_saved; }
    const std::vector<std::string>& log() const { return m_log; }
    int injected() const { return m_injected; }

private:
    // Logs the call first and then decides, so a repeated call shows up too. With "write" and
    // EINTR, the first write fails and sets m_injected to 1; the second finds it set and goes
    // through to the real call.
    bool fault(const char* kind)
    {
        m_log.emplace_back(kind);
        if (m_injected || m_failing != kind)
            return false;
        ++m_injected;
        errno = m_error;
        return true;
    }

    SaveSystemCalls m_saved;
    std::string m_failing;
    int m_error;
    int m_injected = 0;
    std::vector<std::string> m_log;
};

TEST(SaveFaults, ASuccessfulSaveSyncsTheFileThenRenamesThenSyncsTheFolder)
{
    TempFolder folder;
    writeAll(folder / "appConfig.xml", kOld);
    FaultySystem system("", 0);
    ASSERT_TRUE(replaceFileSafely(folder / "appConfig.xml", kNew).ok());
    // The first fsync puts the new content on disk before the rename gives it the file's name; the
    // other order could leave that name on an incomplete file after a crash. The last three calls
    // open, sync and close the folder, so that the rename itself is kept.
    EXPECT_EQ(system.log(), (std::vector<std::string>{"temporary", "write", "fsync", "close", "rename", "open",
                                                      "fsync", "close"}));
}

// EINTR is the odd one out: the tests expect the save to succeed after it, while the other errors
// must come back unchanged.
const int kErrors[] = {ENOSPC, EIO, EINTR, EXDEV, EMFILE};

// Every failing call of the save keeps the former file whole, gives its own errno as the
// cause and takes its temporary file away; an interrupted call is simply made again.
TEST(SaveFaults, EachFailingCallKeepsTheOriginalAndReportsItsCause)
{
    int injected = 0;
    for (const char* call : {"temporary", "write", "fsync", "close", "rename"}) {
        for (const int error : kErrors) {
            TempFolder folder;
            const fs::path file = folder / "appConfig.xml";
            writeAll(file, kOld);
            FileStatus status;
            {
                // The inner scope puts the real calls back before the results are looked at.
                FaultySystem system(call, error);
                status = replaceFileSafely(file, kNew);
                injected += system.injected();
                // Without this a call the save never makes would pass as a survived fault. Five
                // calls with five errors each make 25 faults in all.
                ASSERT_EQ(system.injected(), 1) << call;
            }
            const std::string row = std::string(call) + " " + std::strerror(error);
            EXPECT_EQ(status.error, error == EINTR ? 0 : error) << row;
            EXPECT_EQ(readAll(file), error == EINTR ? kNew : kOld) << row;
            EXPECT_EQ(entriesOf(folder.path), std::vector<std::string>{"appConfig.xml"}) << row;
            if (error != EINTR) {
                EXPECT_EQ(status.cause(), std::strerror(error)) << row; // not "Success"
            }
        }
    }
    RecordProperty("faults_injected_atomic", injected);
}

// Where no temporary file can be made the file is written in place: a failure to open or
// to write leaves it untouched, a later failure is still reported with its cause.
TEST(SaveFaults, WritingInPlaceReportsEachFailingCall)
{
    int injected = 0;
    for (const char* call : {"open", "write", "fsync", "close"}) {
        for (const int error : kErrors) {
            TempFolder folder;
            const fs::path file = folder / "appConfig.xml";
            writeAll(file, kOld);
            FileStatus status;
            {
                // The file itself is opened for writing here, so "open" is a step that can fail,
                // and there is no rename.
                FaultySystem system(call, error, /*noTemporaryFile=*/true);
                status = replaceFileSafely(file, kNew);
                injected += system.injected();
            }
            const std::string row = std::string(call) + " " + std::strerror(error);
            EXPECT_EQ(status.error, error == EINTR ? 0 : error) << row;
            // An fsync or close fails only after the new text has gone into the file, so for those
            // two the content is left unchecked and only the reported error counts.
            if (error == EINTR || std::string(call) == "open" || std::string(call) == "write") {
                EXPECT_EQ(readAll(file), error == EINTR ? kNew : kOld) << row;
            }
            // With no temporary file to be had, the folder must hold just the target, whatever
            // call failed.
            EXPECT_EQ(entriesOf(folder.path), std::vector<std::string>{"appConfig.xml"}) << row;
        }
    }
    RecordProperty("faults_injected_in_place", injected);
}

} // namespace
