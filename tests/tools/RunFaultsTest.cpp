// SPDX-License-Identifier: Apache-2.0
// vyrnctl and vyrnsim as programs: a closed output, a lost module and ports that are no ports.
#include "config/ModuleParameters.h"
#include "device/FrameCodec.h"
#include "operations/ModuleConnection.h"
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <filesystem>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using vyrn::config::kApplyWriteCount;
using vyrn::ops::ModuleConnection;
using vyrn::sim::emptyScene;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;

// Runs vyrnctl and vyrnsim as separate processes and judges them by exit code, ending signal,
// messages and what reached the module's line. Where a vyrnctl test needs a module, the fixture
// holds a ModuleSimulator inside this process, so its state can be looked at afterwards. Two spawn
// helpers give the tool a broken or a missing standard output, and LineTap sits between tool and
// simulator to record the bytes sent. The vyrnsim tests start the program itself, learn its
// terminal from its first line or its link, and end it with SIGTERM.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// An exit code of -1 together with signal 0 means that the program was never started.
struct ClosedOutputResult
{
    int exitCode = -1; // -1 when a signal ended it
    int signal = 0;    // the signal that ended it
    std::string err;
};

// Runs a program whose standard output is a pipe nobody reads any more (`| head -1` after
// its line), with SIGPIPE at its default whatever this test process does with it.
ClosedOutputResult runWithClosedOutput(const std::vector<std::string>& args)
{
    ClosedOutputResult result;
    int pipeFds[2];
    const TempFolder folder;
    const std::string errPath = (folder / "err").string();
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (pipe(pipeFds) != 0 || errFd < 0)
        return result;
    ::close(pipeFds[0]);
    // The read end is already closed here, before the spawn, so even the program's first write
    // finds no reader.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // An ignored signal stays ignored across exec; without this reset, a test process that ignores
    // SIGPIPE would hide a tool that dies of it.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The set of signals above has no effect unless this flag is given.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {}
        // A program either exits or is ended by a signal, so one of these two fields keeps its
        // "did not happen" value.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ::close(errFd);
    // Read once the program has been reaped, so its messages are complete.
    result.err = fileText(errPath);
    return result;
}

// Runs a program with descriptor 1 closed, as `prog >&-` does; standard error to a file.
ClosedOutputResult runWithoutOutput(const std::vector<std::string>& args)
{
    ClosedOutputResult result;
    const TempFolder folder;
    const std::string errPath = (folder / "err").string();
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errFd < 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Leaves number 1 free in the program. open takes the lowest free number, so a file or port it
    // opens can land on standard output, which is the case the callers look for.
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {}
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(errFd);
    result.err = fileText(errPath);
    return result;
}

// A pseudo-terminal between the tool and the simulator that keeps every byte the tool
// sends, so a test can tell frames from anything else that went down the line.
class LineTap
{
public:
    // Opens a new terminal for the tool and the module's own terminal, then starts the copying.
    // After a false return the destructor still closes whatever was opened, as the descriptors
    // begin at -1 and no thread is running.
    bool start(const std::string& modulePath)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The other side of the pair can be opened only after it has been granted and unlocked.
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return false;
        m_toolPath = ptsname(m_master);
        m_toolHeld = ::open(m_toolPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); // no hang-up between opens
        m_module = ::open(modulePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        if (m_toolHeld < 0 || m_module < 0 || pipe2(m_stop, O_CLOEXEC) != 0 || tcgetattr(m_module, &raw) != 0)
            return false;
        // Raw mode stops the terminals from echoing, translating line ends or acting on control
        // bytes, each of which would alter binary frames.
        cfmakeraw(&raw);
        tcsetattr(m_module, TCSANOW, &raw);
        tcsetattr(m_toolHeld, TCSANOW, &raw); // no echo of the module's bytes before the tool opens it
        // Started last, since run() uses the descriptors set above without a lock.
        m_thread = std::thread([this] { run(); });
        return true;
    }
    // Stops copying; the bytes the tool sent.
    std::vector<std::uint8_t> stop()
    {
        // Not joinable when start() failed or an earlier stop() has joined it, so the destructor
        // can call this again after a test did.
        if (m_thread.joinable()) {
            (void)!::write(m_stop[1], "x", 1);
            m_thread.join();
        }
        // Read without a lock: the copying thread was its only writer and has been joined.
        return m_fromTool;
    }
    ~LineTap()
    {
        // The thread must be gone before its descriptors are closed, or it would poll closed
        // numbers.
        stop();
        for (const int fd : {m_master, m_toolHeld, m_module, m_stop[0], m_stop[1]})
            if (fd >= 0)
                ::close(fd);
    }
    const std::string& toolPath() const { return m_toolPath; }

private:
    // Body of the copying thread: passes bytes both ways until stop() writes to the pipe, and
    // records one direction only.
    void run()
    {
        std::uint8_t buffer[4096];
        while (true) {
            // The stop pipe is polled along with the two terminals because the wait has no time
            // limit; its byte is what wakes an idle line.
            pollfd fds[3] = {{m_master, POLLIN, 0}, {m_module, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (poll(fds, 3, -1) < 0)
                continue;
            // Looked at before the terminals, so a busy line cannot put off the end.
            if (fds[2].revents)
                return;
            if (fds[0].revents & POLLIN) {
                const ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n > 0) {
                    // What the tool writes to its terminal comes out at the master; it is recorded
                    // just as read, before it is passed on.
                    m_fromTool.insert(m_fromTool.end(), buffer, buffer + n);
                    (void)!::write(m_module, buffer, static_cast<std::size_t>(n));
                }
            }
            // The module's bytes go the other way and are not recorded, so the capture holds the
            // tool's side alone.
            if (fds[1].revents & POLLIN) {
                const ssize_t n = ::read(m_module, buffer, sizeof buffer);
                if (n > 0)
                    (void)!::write(m_master, buffer, static_cast<std::size_t>(n));
            }
        }
    }

    int m_master = -1;
    int m_toolHeld = -1;
    int m_module = -1;
    // Read end, then write end: run() polls the first and stop() writes one byte to the second.
    int m_stop[2] = {-1, -1};
    std::string m_toolPath;
    std::thread m_thread;
    std::vector<std::uint8_t> m_fromTool;
};

// Whether `bytes` are whole frames and nothing else.
bool onlyFrames(const std::vector<std::uint8_t>& bytes)
{
    // Decodes the bytes, encodes the frames again and compares: a stray byte that belongs to no
    // frame is absent from the second copy, so the two differ.
    std::vector<std::uint8_t> again;
    for (const vyrn::device::protocol::Frame& frame : vyrn::device::protocol::decodeFrames(bytes)) {
        const std::vector<std::uint8_t> encoded = vyrn::device::protocol::encodeFrame(frame);
        again.insert(again.end(), encoded.begin(), encoded.end());
    }
    return again == bytes;
}

std::string hexOf(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    // Two digits, the space and the closing zero: 0x0A becomes "0A ".
    char two[4];
    for (const std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X ", b);
        text += two;
    }
    return text;
}

// Holds the simulator in the test process, while the tool under test runs outside it and reaches
// it by its device path.
class RunFaultsTest : public ::testing::Test
{
protected:
    void startSimulator(SimulatorOptions options = {})
    {
        // A second call in the same test builds the new simulator before the old one is destroyed,
        // so each case of a loop begins with a fresh module.
        m_simulator = std::make_unique<ModuleSimulator>(std::move(options));
        std::string error;
        // A failed assertion here returns from this method only; the calling test goes on.
        ASSERT_TRUE(m_simulator->start(&error)) << error;
    }
    std::vector<std::string> applyArgs(const std::string& port) const
    {
        return {VYRNCTL_PATH, "apply", "--port", port, "--config", (m_dir / "appConfig.xml").string()};
    }

    TempFolder m_dir; // declared first: removed after the simulators have stopped
    std::unique_ptr<ModuleSimulator> m_simulator;
};

} // namespace

// Losing the output must not cut the writes short: the tool carries on to a defined end, leaves
// configuration mode and only then reports through its status.
TEST_F(RunFaultsTest, AClosedOutputDoesNotStopTheSequenceAndTheStatusSaysSo)
{
    struct Case
    {
        const char* name;
        // Which write the simulator refuses, counted from 1; 0 refuses none. Refusing the fifth
        // leaves four in writes().
        int refuseWrite;
        std::size_t writes;
        int code;
    };
    // 11: every write went through, only the output was lost; 7: the refusal counts first.
    for (const Case c : {Case{"all taken", 0, kApplyWriteCount, 11}, Case{"third gate refused", 5, 4, 7}}) {
        SCOPED_TRACE(c.name);
        SimulatorOptions options;
        options.refuseWrite = c.refuseWrite;
        options.identity.protocolVersion = 2; // each write taken at once
        startSimulator(options);
        const ClosedOutputResult r = runWithClosedOutput(applyArgs(m_simulator->devicePath()));
        // SIGPIPE is at its default in the tool, so a signal of 0 shows that the tool deals with
        // the closed pipe itself.
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, c.code) << r.err;
        EXPECT_EQ(m_simulator->writes().size(), c.writes);
        EXPECT_FALSE(m_simulator->inConfigMode()); // configuration mode was left
        EXPECT_NE(r.err.find("vyrnctl: cannot write to standard output"), std::string::npos) << r.err;
    }
}

// With descriptor 1 free, the port could be opened under that number and printed text would then
// go to the module. The tap shows whether anything but frames went down the line.
TEST_F(RunFaultsTest, AClosedStandardOutputIsNeverTheModulesLine)
{
    SimulatorOptions options;
    options.frameMs = 50;
    options.scene = emptyScene(3);
    startSimulator(options);
    const std::string config = (m_dir / "appConfig.xml").string();
    // Each prints what it found on standard output: with nowhere to print, the status says so.
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"monitor", "--seconds", "1", "--config", config}, {"calibrate", "--seconds", "5"}}) {
        SCOPED_TRACE(command[0]);
        // A new tap for each command, so the bytes captured belong to that command alone.
        LineTap tap;
        ASSERT_TRUE(tap.start(m_simulator->devicePath()));
        std::vector<std::string> args = {VYRNCTL_PATH, command[0], "--port", tap.toolPath()};
        // The command's name goes before the port and its own switches after: monitor --port PATH
        // --seconds 1 --config FILE.
        args.insert(args.end(), command.begin() + 1, command.end());
        const ClosedOutputResult r = runWithoutOutput(args);
        const std::vector<std::uint8_t> sent = tap.stop();
        EXPECT_EQ(r.exitCode, 11) << r.err;
        EXPECT_NE(r.err.find("vyrnctl: cannot write to standard output"), std::string::npos) << r.err;
        // An empty capture holds no stray byte either, so the check for frames means something
        // only once the tool has sent some.
        EXPECT_FALSE(sent.empty());
        EXPECT_TRUE(onlyFrames(sent)) << hexOf(sent);
    }
}

// Spawned by hand, as startProcess would put a pipe on the very descriptor that has to be closed.
// The path cannot be read from the output here, so the link stands in for it.
TEST(VyrnsimProgram, AClosedStandardOutputIsNotTheTerminal)
{
    // With descriptor 1 closed the terminal would take it, and the device path printed
    // would reach the tool as bytes from the module.
    TempFolder dir;
    const std::string link = (dir / "module").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    std::vector<std::string> args = {VYRNSIM_PATH, "--link", link, "--frame-ms", "0"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The link is made once the terminal is open; nothing else tells when that is.
    for (int slice = 0; slice < 500 && !fs::is_symlink(link); ++slice)
        poll(nullptr, 0, 20);
    // The loop above looks up to 500 times, 20 ms apart, so it gives the program about ten seconds
    // before this fails.
    ASSERT_TRUE(fs::is_symlink(link));
    std::error_code error;
    // /proc shows what the descriptor really leads to. With an error code passed, a link that
    // cannot be read gives an empty path, and the comparison fails instead of throwing.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/1", error), "/dev/null");
    // Standard input was inherited, so it must still lead where this process's own does: filling
    // descriptor 1 must not have touched it.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/0", error), fs::read_symlink("/proc/self/fd/0", error));
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {}
    // An exit, not a death by SIGTERM: the program has to handle the signal and end by itself.
    EXPECT_TRUE(WIFEXITED(status)) << status;
}

// The module goes away at two points of one apply; both must end in the same status, with a
// message that names the step under way.
TEST_F(RunFaultsTest, AModuleThatVanishesAroundTheWritesIsReportedGone)
{
    struct Case
    {
        const char* when;
        int vanishAfter;
        const char* context;
    };
    // After 1 frame the loss shows at the first write. 20 is more than the eighteen writes, so
    // there it shows on the way out of configuration mode.
    for (const Case c : {Case{"entering", 1, "writing parameter 1 = 2"}, Case{"leaving", 20, "leaving configuration mode"}}) {
        SCOPED_TRACE(c.when);
        SimulatorOptions options;
        options.vanishAfterFrames = c.vanishAfter;
        options.identity.protocolVersion = 2; // the eighteen single writes
        startSimulator(options);
        const ProcessResult r = runProcess(applyArgs(m_simulator->devicePath()));
        EXPECT_EQ(r.exitCode, 10) << r.err;
        EXPECT_NE(r.err.find(c.context), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("is gone (unplugged?)"), std::string::npos) << r.err;
        // The loss itself must be named, not the state it leaves the connection in.
        EXPECT_EQ(r.err.find("not connected"), std::string::npos) << r.err;
        // Even when the loss comes after the writes, the tool must not claim success.
        EXPECT_EQ(r.out.find("applied"), std::string::npos) << r.out;
    }
}

TEST_F(RunFaultsTest, APortThatIsADirectoryOrTooLongIsNoSuchPort)
{
    // On Linux a name may have 255 bytes and a path 4096: the second port breaks the first limit
    // with a name of 300, the third both with 5001 characters. The first exists but is a
    // directory.
    for (const std::string& port : {m_dir.path.string(), "/dev/" + std::string(300, 'x'), "/" + std::string(5000, 'x')}) {
        const ProcessResult r = runProcess(applyArgs(port));
        // The port is cut to 40 characters to keep a failure message readable.
        EXPECT_EQ(r.exitCode, 3) << port.substr(0, 40) << ": " << r.err;
        EXPECT_EQ(r.err.find("the serial port failed"), std::string::npos) << r.err;
    }
}

TEST(VyrnsimProgram, VanishAfterZeroClosesTheTerminalAtTheFirstRequest)
{
    RunningProcess sim = startProcess({VYRNSIM_PATH, "--vanish-after", "0"});
    ASSERT_GT(sim.pid, 0);
    // Blocks until the program has printed its terminal's path, so no other wait for its start is
    // needed.
    const std::string device = readLine(sim);
    // rfind from position 0 can match only at the start, which makes this a test of the prefix.
    ASSERT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
    {
        ModuleConnection connection;
        EXPECT_FALSE(connection.open(device));
        // The terminal existed when its path was printed, so the error must say that the device
        // went, not that there was no such port.
        EXPECT_EQ(connection.error().code, RadarDeviceErrorCode::DeviceGone);
    }
    // The program outlives the terminal it closed and still ends normally when told to.
    EXPECT_EQ(stopProcess(sim, SIGTERM), 0);
}

TEST(VyrnsimProgram, ModulesPrintsOneTerminalALineAndRefusesWhatCannotBeShared)
{
    RunningProcess sim = startProcess({VYRNSIM_PATH, "--modules", "3"});
    ASSERT_GT(sim.pid, 0);
    std::set<std::string> devices;
    for (int i = 0; i < 3; ++i) {
        const std::string device = readLine(sim);
        EXPECT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
        // The set drops repeats, so its size below shows whether the three paths differ.
        devices.insert(device);
    }
    EXPECT_EQ(devices.size(), 3u);
    // Each terminal is opened as a module of its own; the connection ends with its turn of the
    // loop.
    for (const std::string& device : devices) {
        ModuleConnection connection;
        EXPECT_TRUE(connection.open(device)) << device << ": " << connection.error().message;
    }
    EXPECT_EQ(stopProcess(sim, SIGTERM), 0);

    // Counts too low and too high, then a link and a log, each a single path that two modules
    // would have to share.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--modules", "0"}, {"--modules", "257"}, {"--modules", "2", "--link", "/tmp/vyrnsim-never"}, {"--modules", "2", "--log", "/tmp/vyrnsim-never.log"}}) {
        std::vector<std::string> command = {VYRNSIM_PATH};
        command.insert(command.end(), args.begin(), args.end());
        // runProcess waits for the program to exit by itself, so a command line that was accepted
        // by mistake would hold the test here.
        const ProcessResult r = runProcess(command);
        EXPECT_EQ(r.exitCode, 2) << args[1] << " " << args.size() << ": " << r.err;
    }
}

// Checks only that the switches are accepted: the program gets as far as printing its terminal and
// stops cleanly. What they do to the line is not looked at.
TEST(VyrnsimProgram, FloodAndWriteDelaySwitchesAreRead)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--flood", "noise"}, {"--flood", "reports"}, {"--write-delay", "1000", "--slow-write", "3"}}) {
        std::vector<std::string> command = {VYRNSIM_PATH};
        command.insert(command.end(), args.begin(), args.end());
        RunningProcess sim = startProcess(command);
        ASSERT_GT(sim.pid, 0);
        EXPECT_EQ(readLine(sim).rfind("/dev/pts/", 0), 0u) << args[0];
        EXPECT_EQ(stopProcess(sim, SIGTERM), 0) << args[0];
    }
    const ProcessResult bad = runProcess({VYRNSIM_PATH, "--flood", "bytes"});
    EXPECT_EQ(bad.exitCode, 2);
    // The refusal must name the words that are accepted.
    EXPECT_NE(bad.err.find("noise or reports"), std::string::npos) << bad.err;
}

// Drives the simulator through the device interface directly, to show that a power cycle drops
// both configuration mode and a value written but not yet kept.
TEST(VyrnsimProgramTest, SigusrOnePowersTheModuleOffAndOnAndLatencyHoldsItsAnswers)
{
    RunningProcess sim = startProcess({VYRNSIM_PATH, "--frame-ms", "0", "--latency", "40"});
    ASSERT_GT(sim.pid, 0);
    const std::string device = readLine(sim);
    RadarDeviceHandle h = Kelto_Interface_RadarDevice_Serial_Create();
    ASSERT_TRUE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(h, device.c_str(), 256000, 2, 0, 0, 150));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(h, 2, 1000));
    // The answer is held for 40 ms, so the request cannot return sooner; a lower bound does not
    // fail on a slow machine.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    const std::uint16_t id = 1;
    const std::uint32_t value = 7;
    // Writes 7 to parameter 1, a value told apart from the 2 read back at the end.
    ASSERT_TRUE(Kelto_Interface_RadarDevice_Protocol_SetParameters(h, 1, &id, &value, nullptr, 2000));

    // A plain kill, since stopProcess would wait for an exit and the simulator has to go on
    // running.
    ASSERT_EQ(kill(sim.pid, SIGUSR1), 0);
    // The module comes back out of configuration mode, with its staged write gone.
    std::uint32_t range = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Reads succeed as long as the module is still in configuration mode, so the first one to fail
    // marks the power cycle. The deadline ends the loop if none does.
    while (Kelto_Interface_RadarDevice_Protocol_GetParameter(h, id, 0, &range, 2000)
           && std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_EQ(Kelto_Interface_RadarDevice_GetLastError(h).moduleStatus, 1);
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(h, 2, 1000));
    ASSERT_TRUE(Kelto_Interface_RadarDevice_Protocol_GetParameter(h, id, 0, &range, 2000));
    // 2 and not 7: the write made before the power cycle did not survive it.
    EXPECT_EQ(range, 2u);
    Kelto_Interface_RadarDevice_Serial_Destroy(h);
    EXPECT_EQ(stopProcess(sim, SIGTERM), 0);
}
