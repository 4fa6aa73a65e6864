// SPDX-License-Identifier: Apache-2.0
// The Win32 side of each platform seam, run under Wine here and on Windows as it is.
#include "device/RadarDevice.h"
#include "device/SerialPort.h"
#include "files/AppConfigPlace.h"
#include "operations/StationLog.h"
#include "support/ComPortNumber.h"
#include "support/FileVersion.h"
#include "support/Paths.h"
#include "support/RunningMark.h"
#include "support/SafeFile.h"
#include "tests/common/TempFolder.h"
#include "tests/windows/WineDetect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <windows.h>
#include <setupapi.h>

using vyrn::files::appConfigPathFor;
using vyrn::files::isInstallPrefixBin;
using vyrn::files::UserFolders;
using vyrn::ops::StationLock;
using vyrn::ops::StationLog;
using vyrn::support::FILE_NOT_REGULAR;
using vyrn::support::FolderLock;
using vyrn::support::portNumberFromName;
using vyrn::support::readRegularFile;
using vyrn::support::replaceFileSafely;

namespace fs = std::filesystem;

namespace {

// Gives bare file names in the order directory_iterator yields them, which the standard leaves
// open. A caller may therefore compare a folder of one entry or a count, as the tests below do,
// but not a list of several names.
std::vector<fs::path> entriesOf(const fs::path& folder)
{
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path().filename());
    return entries;
}

} // namespace

TEST(SafeFileWin32, ReplacesByWideNameAndLeavesNoTemporary)
{
    const TempFolder dir;
    // The name mixes a Latin letter with an umlaut and a Chinese character. Code page 1252, for
    // one, has no place for the second, so a save that went through narrow names would miss this
    // file.
    const fs::path file = dir / fs::path(L"J\u00fcrgen-\u4e2d.xml");
    ASSERT_TRUE(replaceFileSafely(file, "first").ok());
    // The first save creates the file and this one meets an existing file, so both ways of putting
    // the new bytes in place are run.
    ASSERT_TRUE(replaceFileSafely(file, "second, longer").ok());
    std::string bytes;
    ASSERT_TRUE(readRegularFile(file, bytes).ok());
    EXPECT_EQ(bytes, "second, longer");
    // A single entry proves two things at once: the name came through unchanged, and neither save
    // left its temporary file in the folder.
    EXPECT_EQ(entriesOf(dir.path), std::vector<fs::path>{file.filename()});
}

TEST(SafeFileWin32, RefusesReadOnlyFilesFoldersAndDevices)
{
    const TempFolder dir;
    const fs::path locked = dir / "locked.xml";
    writeAll(locked, "keep");
    ASSERT_TRUE(SetFileAttributesW(locked.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
    // The error is an errno value, not a Win32 code. The content is read back afterwards because a
    // refusal must also leave the old bytes whole.
    EXPECT_EQ(replaceFileSafely(locked, "lost").error, EACCES);
    EXPECT_EQ(readAll(locked), "keep");
    // Windows does not delete a file that carries the read-only attribute, which would get in the
    // way of removing the test's folder.
    SetFileAttributesW(locked.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);

    fs::create_directory(dir / "folder");
    EXPECT_EQ(replaceFileSafely(dir / "folder", "x").error, FILE_NOT_REGULAR);
    std::string bytes;
    EXPECT_EQ(readRegularFile(dir / "folder", bytes).error, FILE_NOT_REGULAR);
    // Opening a device to read it could wait without end.
    EXPECT_EQ(readRegularFile("\\\\.\\COM1", bytes).error, FILE_NOT_REGULAR);
    // A name with nothing behind it has to stay distinct from something that is there but is no
    // regular file, hence ENOENT and not FILE_NOT_REGULAR.
    EXPECT_EQ(readRegularFile(dir / "missing.xml", bytes).error, ENOENT);
    // The two are locked.xml and the folder. A third entry would be a temporary left by one of the
    // refused saves.
    EXPECT_EQ(entriesOf(dir.path).size(), 2u);
}

TEST(SafeFileWin32, ASavesKilledTemporaryGoesButARunningSavesStays)
{
    const TempFolder dir;
    const fs::path file = dir / "appConfig.xml";
    // Both leftovers follow one pattern: a dot, the target's name, a dot and six characters. With
    // the names alike, the open handle on the second is what sets them apart.
    writeAll(dir / ".appConfig.xml.Ab3dE9", "killed save");
    const fs::path running = dir / ".appConfig.xml.Zz9yX1";
    // Share mode 0 keeps every other open out, one for deletion included, for as long as this
    // handle lives. That is how the temporary of a save still running in another process is
    // imitated.
    const HANDLE held = CreateFileW(running.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The save has to succeed although one of the leftovers cannot be removed; clearing up must
    // not decide the result.
    ASSERT_TRUE(replaceFileSafely(file, "<AppConfig/>").ok());
    EXPECT_FALSE(fs::exists(dir / ".appConfig.xml.Ab3dE9"));
    EXPECT_TRUE(fs::exists(running));
    CloseHandle(held);
}

TEST(SafeFileWin32, FolderLockKeepsASecondHolderOutUntilReleased)
{
    const TempFolder dir;
    const fs::path file = dir / "appConfig.xml";
    // The second attempt runs on its own thread because some locks, a Win32 mutex among them, let
    // the owning thread in again. The temporary FolderLock is released at the end of its
    // statement, so the probe itself holds nothing afterwards, and join() makes the result ready
    // before it is returned.
    auto heldElsewhere = [&] {
        bool held = true;
        std::thread([&] { held = FolderLock(file, std::chrono::milliseconds(50)).held(); }).join();
        return held;
    };
    {
        const FolderLock lock(file);
        ASSERT_TRUE(lock.held());
        EXPECT_FALSE(heldElsewhere());
    }
    // The inner block has ended, so the first lock's destructor has run. The same probe that
    // failed a moment ago must now get the lock.
    EXPECT_TRUE(heldElsewhere());
}

TEST(PathsWin32, ProgramFolderOfThisAndOfAnotherProcess)
{
    const fs::path folder = GetProgramPathW();
    // The test looks for its own executable, so the name here and on the version check below must
    // follow the build target if that is renamed.
    EXPECT_TRUE(fs::exists(folder / "test_win32_seams.exe"));
    // The overload that takes a process ID is given this process's own, the one case where the
    // right answer is already known from the call without it.
    EXPECT_EQ(GetProgramPathW(static_cast<pid_t>(GetCurrentProcessId())), folder);
    std::wstring version;
    EXPECT_EQ(GetFileVersionW(folder / "test_win32_seams.exe", version), 1);
    // The empty wide literal joins with the macro's narrow one at compile time and makes the whole
    // text wide. VYRN_EXPECTED_VERSION must therefore be a string literal, not a variable.
    EXPECT_EQ(version, std::wstring(L"" VYRN_EXPECTED_VERSION));
}

// A port the device manager knows by a friendly name and a maker, made for the test in the
// system's device list (the Ports class, with the serial port interface) and removed after.
TEST(PortNamesWin32, TheDeviceManagersWordsDescribeTheListedPort)
{
    const GUID portsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
    const GUID comPort = {0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};
    const HDEVINFO set = SetupDiCreateDeviceInfoList(&portsClass, nullptr);
    // SetupAPI reports failure here with INVALID_HANDLE_VALUE, not with null; the registry key
    // opened further down follows the same rule.
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // With DICD_GENERATE_ID the name is just a stem, from which the system makes a unique instance
    // ID, so the test does not collide with a device that is already there.
    ASSERT_TRUE(SetupDiCreateDeviceInfoW(set, L"Ports", &portsClass, nullptr, nullptr, DICD_GENERATE_ID, &device))
        << GetLastError();
    // Until this call the device exists in the set alone. Registering makes it part of the
    // system's list, where it would outlast the process, and that is why it is removed explicitly
    // below.
    ASSERT_TRUE(SetupDiRegisterDeviceInfo(set, &device, 0, nullptr, nullptr, nullptr)) << GetLastError();
    // The size is in bytes and counts the terminating null: "FTDI" gives (4 + 1) * 2 = 10. A size
    // without the null would store an unterminated string.
    const auto setText = [&](DWORD property, const std::wstring& text) {
        return SetupDiSetDeviceRegistryPropertyW(set, &device, property, reinterpret_cast<const BYTE*>(text.c_str()),
                                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    };
    EXPECT_TRUE(setText(SPDRP_FRIENDLYNAME, L"USB Serial Port (COM47)")) << GetLastError();
    EXPECT_TRUE(setText(SPDRP_MFG, L"FTDI")) << GetLastError();
    // DIREG_DEV picks the device's hardware key, where a serial port's COM name is kept under
    // PortName. The friendly name is display text and does not assign the port.
    const HKEY key = SetupDiCreateDevRegKeyW(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    ASSERT_NE(key, INVALID_HANDLE_VALUE);
    const std::wstring port = L"COM47";
    RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                   static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    SP_DEVICE_INTERFACE_DATA portInterface{};
    portInterface.cbSize = sizeof portInterface;
    EXPECT_TRUE(SetupDiCreateDeviceInterfaceW(set, &device, &comPort, nullptr, 0, &portInterface)) << GetLastError();

    // Both answers are fetched while the device exists and compared after it is removed, so that a
    // wrong answer cannot leave the made port behind in the system.
    const std::vector<std::string> listed = vyrn::support::comPortNames();
    const std::string described = vyrn::support::describedPort("COM47");
    SetupDiRemoveDevice(set, &device);
    SetupDiDestroyDeviceInfoList(set);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "COM47"), listed.end());
    // The friendly name loses its own "(COM47)" and gains the maker: "USB Serial Port (COM47)"
    // with "FTDI" becomes "USB Serial Port (FTDI)".
    EXPECT_EQ(described, "USB Serial Port (FTDI)");
    EXPECT_EQ(vyrn::support::describedPort("COM20"), "") << "a port the device manager does not describe";
}

TEST(PortNamesWin32, NumbersAndPaths)
{
    // Letter case and the device prefix do not matter, but the rest must be digits to the end,
    // giving 1 to 255. Zero is the answer for no port, so COM0, COM256 and COM3a share it with
    // LPT1 and the empty name.
    const std::vector<std::pair<std::string, int>> numbers = {
        {"COM3", 3}, {"com12", 12}, {"\\\\.\\COM7", 7}, {"COM255", 255}, {"COM256", 0}, {"COM0", 0}, {"COM", 0}, {"COMX", 0}, {"COM3a", 0}, {"LPT1", 0}, {"/dev/ttyS0", 0}, {"", 0}};
    for (const auto& [name, number] : numbers)
        EXPECT_EQ(portNumberFromName(name), number) << name;
    // Windows opens ports above COM9 just by the prefixed form. The prefix is used for low numbers
    // too, and a name that already has it must not get it twice.
    EXPECT_EQ(vyrn::device::serial::portPathForName("COM3"), "\\\\.\\COM3");
    EXPECT_EQ(vyrn::device::serial::portPathForName("\\\\.\\COM12"), "\\\\.\\COM12");
    EXPECT_EQ(vyrn::device::serial::portPathForNumber(12), "\\\\.\\COM12");
    // Zero is what portNumberFromName gives for a name that is no port, so it has to lead to an
    // empty path and not to a port called COM0.
    EXPECT_EQ(vyrn::device::serial::portPathForNumber(0), "");
    // What a message names: the port as the user knows it.
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"\\\\.\\COM3", "COM3"}, {"COM12", "COM12"}, {"\\\\.\\", "\\\\.\\"}, {"\\\\.\\GLOBALROOT\\Device\\Serial0", "\\\\.\\GLOBALROOT\\Device\\Serial0"}};
    // The prefix comes off just where a COM name follows it. A bare prefix or a GLOBALROOT path is
    // returned whole, since the shortened text would name nothing the user could recognise.
    for (const auto& [path, name] : shown)
        EXPECT_EQ(vyrn::device::serial::shownPortName(path), name) << path;
}

TEST(AppConfigPlaceWin32, PortableBesideTheProgramInstalledInAppData)
{
    const TempFolder dir;
    // The user's folder is passed in, so the expected paths do not depend on the account that runs
    // the test.
    const UserFolders user{"", "C:\\Users\\ann\\AppData\\Roaming"};
    EXPECT_EQ(appConfigPathFor({dir.path, true, false}, user), dir / "appConfig.xml");
    const fs::path roaming = fs::path(L"C:\\Users\\ann\\AppData\\Roaming\\vyrntool\\appConfig.xml");
    EXPECT_EQ(appConfigPathFor({dir.path, false, false}, user), roaming);
    EXPECT_FALSE(isInstallPrefixBin(dir.path));
    // An empty file is enough: the presence of uninstall.exe beside the program marks the folder,
    // and its content plays no part.
    writeAll(dir / "uninstall.exe", "");
    EXPECT_TRUE(isInstallPrefixBin(dir.path));
    // With both flags set the file goes to the roaming folder, so the third field outranks the
    // second, which alone gave the place beside the program.
    EXPECT_EQ(appConfigPathFor({dir.path, true, true}, user), roaming);
}

TEST(StationLogWin32, AppendsMovesATornLineAndFollowsARotation)
{
    const TempFolder dir;
    const fs::path path = dir / "line.jsonl";
    // The last line has no line end, as when a writer is stopped in the middle of it. Opening the
    // log must move that piece out, or the next record would be joined to it.
    writeAll(path, "{\"a\":1}\n{\"cut");
    StationLog log;
    fs::path torn;
    ASSERT_TRUE(log.open(path, nullptr, &torn));
    EXPECT_EQ(torn, dir / "line.jsonl.torn");
    // The piece gets a line end in its new file, so that pieces added later would each start on a
    // line of their own.
    EXPECT_EQ(readAll(torn), "{\"cut\n");
    ASSERT_TRUE(log.append("{\"b\":2}"));
    EXPECT_EQ(readAll(path), "{\"a\":1}\n{\"b\":2}\n");

    fs::rename(path, dir / "line.jsonl.1");
    bool reopened = false;
    // The append notices that its path no longer leads to the file it wrote before, starts a new
    // one there and says so through the flag. The record must appear in the new file alone, which
    // the two reads below check.
    ASSERT_TRUE(log.append("{\"c\":3}", nullptr, &reopened));
    EXPECT_TRUE(reopened);
    EXPECT_EQ(readAll(path), "{\"c\":3}\n");
    EXPECT_EQ(readAll(dir / "line.jsonl.1"), "{\"a\":1}\n{\"b\":2}\n");
}

TEST(StationLogWin32, ASecondStationIsToldWhoHoldsTheLock)
{
    const TempFolder dir;
    const fs::path lockFile = dir / "station.lock";
    std::string holder;
    {
        StationLock first;
        ASSERT_EQ(first.take(lockFile, &holder), StationLock::Result::Taken);
        // Both locks are in one process, so the refusal shows that the lock belongs to the object
        // and not to the process.
        StationLock second;
        EXPECT_EQ(second.take(lockFile, &holder), StationLock::Result::Held);
        // rfind with position 0 tests for a beginning: the text must start like "pid 1234 on host
        // ". The host's name is left out, as it differs between machines.
        EXPECT_EQ(holder.rfind("pid " + std::to_string(GetCurrentProcessId()) + " on host ", 0), 0u) << holder;
    }
    // The holder's destructor takes the file away as well, so the third lock starts from a folder
    // with no trace of the first.
    EXPECT_FALSE(fs::exists(lockFile));
    StationLock again;
    EXPECT_EQ(again.take(lockFile, &holder), StationLock::Result::Taken);
}

// Fixture for tests that need a simulator behind a real port name. Without one, SetUp skips before
// the handle is made; GoogleTest then leaves out the test body but still runs TearDown, with
// m_handle null.
class SerialWin32 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_port = TestComPort();
        if (m_port.empty())
            GTEST_SKIP() << "VYRN_TEST_COM_PORT names no port linked to a simulator";
        m_handle = Kelto_Interface_RadarDevice_Serial_Create();
    }
    void TearDown() override { Kelto_Interface_RadarDevice_Serial_Destroy(m_handle); }

    std::string m_port;
    RadarDeviceHandle m_handle = nullptr;
};

TEST_F(SerialWin32, OpensByEachNameAndByNumberAndTheModuleAnswers)
{
    // The plain name and the prefixed path, such as COM5 and \\.\COM5, must reach the same module.
    // The port is closed at the end of each round, since Windows opens a serial port for one
    // holder at a time.
    for (const std::string& name : {m_port, "\\\\.\\" + m_port}) {
        ASSERT_TRUE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(m_handle, name.c_str(), 256000, 3, 0, 0, 150))
            << name << ": " << Kelto_Interface_RadarDevice_GetLastError(m_handle).message;
        RadarModuleIdentity identity;
        ASSERT_TRUE(Kelto_Interface_RadarDevice_GetIdentity(m_handle, &identity));
        EXPECT_EQ(identity.serialNumber, 1446051841u);
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
    ASSERT_TRUE(Kelto_Interface_RadarDevice_Serial_OpenByPortNum(m_handle, portNumberFromName(m_port), 256000, 3, 0, 0, 150));
    std::uint32_t value = 0;
    // The parameter is read between StartCmdMode and StopCmdMode; the identity above needed no
    // such bracket from the caller.
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 3, 150));
    ASSERT_TRUE(Kelto_Interface_RadarDevice_Protocol_GetParameter(m_handle, 4, 15, &value, 500));
    // The upper half 0x0122 is 290 and the lower half 0x000F is 15.
    EXPECT_EQ(value, 0x0122000Fu); // gate 15, threshold 290
    EXPECT_TRUE(Kelto_Interface_RadarDevice_StopCmdMode(m_handle));
}

TEST_F(SerialWin32, WaitReadableWakesForTheModulesReports)
{
    ASSERT_TRUE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(m_handle, m_port.c_str(), 256000, 3, 0, 0, 150));
    int reports = 0;
    // A frame every 300 ms: ten waits see several, and none waits out its whole second.
    for (int i = 0; i < 10 && reports < 3; ++i) {
        // One wake can find more than one frame waiting, so the count DrainReports returns is
        // added rather than one per wake. A wait that times out uses up one of the ten tries.
        if (Kelto_Interface_RadarDevice_WaitReadable(m_handle, 1000))
            reports += Kelto_Interface_RadarDevice_DrainReports(m_handle, [](const RadarReport&) {});
    }
    EXPECT_GE(reports, 3);
    EXPECT_TRUE(Kelto_Interface_RadarDevice_IsConnected(m_handle));
}

TEST_F(SerialWin32, PortsThatAreMissingOrNoPortsAreToldApart)
{
    // 250 lies within the accepted range of 1 to 255, so the open fails for the port's absence and
    // not for a malformed name.
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(m_handle, "COM250", 256000, 1, 0, 0, 150));
    EXPECT_EQ(Kelto_Interface_RadarDevice_GetLastError(m_handle).code, RadarDeviceErrorCode::NoSuchDevice);
    const TempFolder dir;
    writeAll(dir / "file", "not a port");
    const std::string file = (dir / "file").string();
    // This path exists and can be opened as a file, which separates "there, but no serial port"
    // from "not there". The error is read straight after its own open, before another call can
    // replace it.
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(m_handle, file.c_str(), 256000, 1, 0, 0, 150));
    EXPECT_EQ(Kelto_Interface_RadarDevice_GetLastError(m_handle).code, RadarDeviceErrorCode::NotSerialPort);
}

// What the installer looks for: the mark by name, and the close request reaching the program.
TEST(RunningMarkWin32, TheInstallerFindsTheMarkAndItsCloseRequestArrives)
{
    vyrn::support::markRunning();
    HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\VyrnTool.Running");
    ASSERT_NE(mark, nullptr);
    // This closes the test's own handle. A named mutex lives until its last handle is closed, so
    // the mark itself stays.
    CloseHandle(mark);
    const std::vector<void*> requests = vyrn::support::closeRequests();
    ASSERT_FALSE(requests.empty());
    // A timeout of 0 asks for the state without waiting. The event must start unset, or the
    // success after SetEvent would prove nothing.
    EXPECT_EQ(WaitForSingleObject(requests[0], 0), static_cast<DWORD>(WAIT_TIMEOUT));
    HANDLE asked = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Local\\VyrnTool.Close");
    ASSERT_NE(asked, nullptr);
    SetEvent(asked);
    EXPECT_EQ(WaitForSingleObject(requests[0], 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // Takes the request back, so that it is not left set for others that wait on the same named
    // event.
    ResetEvent(asked);
    CloseHandle(asked);
}

// Both programs carry the icon Explorer shows and the manifest Windows reads.
TEST(ProgramResourcesWin32, IconAndManifestInBothPrograms)
{
    const fs::path build = GetProgramPathW();
    int found = 0;
    // The last two are the places the second program can have in a build tree. Absent ones are
    // passed over, and the count checked at the end keeps the test from passing with nothing
    // examined.
    for (const fs::path& program : {build / "vyrntool.exe", build / "vyrnctl.exe", build / "tools/vyrnctl/vyrnctl.exe"}) {
        if (!fs::exists(program))
            continue;
        ++found;
        SCOPED_TRACE(program.string());
        // Loaded as data, the program's code does not run and its imports are not resolved, yet
        // its resources can be found.
        HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);
        EXPECT_NE(FindResourceW(module, L"IDI_ICON1", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */), nullptr);
        // ID 1 is the manifest Windows uses when it starts an executable; one stored under another
        // number would be found in the file but not applied.
        HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
        ASSERT_NE(manifest, nullptr);
        const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
        // Resource bytes have no terminating null, so the length comes from SizeofResource. The
        // text is a copy and stays valid after FreeLibrary.
        const std::string text(bytes, SizeofResource(module, manifest));
        for (const char* part :
             {"<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
              "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>",
              "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>",
              "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
              "<requestedExecutionLevel level=\"asInvoker\""})
            EXPECT_NE(text.find(part), std::string::npos) << part;
        FreeLibrary(module);
    }
    EXPECT_GE(found, 1) << "neither program beside " << build.string();
}
