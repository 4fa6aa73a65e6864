// SPDX-License-Identifier: Apache-2.0
// vyrnctl firmware as a user runs it: keys, an image packed and shown, refusals naming the
// field, and updates against vyrnsim with its --json outcome and exit status, a power cut
// and the resume after it.
#include "Process.h"
#include "device/FirmwareImage.h"
#include "../common/ExpectedFiles.h"
#include "../common/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Signs the images unless a test passes another key. The updates expected to succeed give vyrnsim
// no `--trust`, so they depend on the simulator accepting this key by default.
const std::string kTestKey = std::string(VYRN_TEST_KEY_DIR) + "/TEST-ONLY-firmware-signing.key";

ProcessResult vyrnctl(std::vector<std::string> args)
{
    args.insert(args.begin(), VYRNCTL_PATH);
    return runProcess(args);
}

// Each test packs an image with `image()`, then runs `update()` or starts its own processes.
// `update()` starts a new vyrnsim on every call, so nothing carries over from one call to the next
// except what a `--flash` file keeps.
class VyrnctlFirmwareTest : public ::testing::Test
{
protected:
    // Packs `size` patterned bytes through `vyrnctl firmware pack` and returns the image's path.
    // The path depends on the version alone, so a test that needs two images side by side must
    // give them different versions.
    std::string image(std::size_t size, const std::string& version = "2.0.0", const std::string& key = kTestKey)
    {
        const std::string bodyPath = (m_folder / ("body-" + std::to_string(size))).string();
        std::string body(size, '\0');
        // The cast keeps the low eight bits: i = 0 gives 7, i = 8 gives 255, and i = 9 gives 286,
        // which wraps to 30.
        for (std::size_t i = 0; i < size; ++i)
            body[i] = static_cast<char>(i * 31 + 7);
        // The temporary stream is closed at the end of this statement, so the whole body is on
        // disk before vyrnctl opens it.
        std::ofstream(bodyPath, std::ios::binary) << body;
        const std::string out = (m_folder / ("image-" + version + ".vfw")).string();
        const ProcessResult packed = vyrnctl({"firmware", "pack", "--key", key, "--body", bodyPath, "--version", version,
                                              "--counter", "1", "--out", out});
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning a string cannot do. After a failed pack the path is still returned, and the
        // caller's own checks fail too.
        EXPECT_EQ(packed.exitCode, 0) << packed.err;
        return out;
    }
    // The --json outcome of an update against vyrnsim with `args`.
    nlohmann::json update(const std::vector<std::string>& simArgs, const std::string& imagePath, int* exitCode)
    {
        std::vector<std::string> args = {VYRNSIM_PATH, "--frame-ms", "0", "--no-flash-delays"};
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        RunningProcess sim = startProcess(args);
        // The first line vyrnsim prints is the port to connect to, so it has to be read before
        // vyrnctl can be started.
        const std::string port = readLine(sim);
        const ProcessResult r = vyrnctl({"firmware", "update", "--port", port, "--image", imagePath, "--json"});
        // Stopped before the output is parsed, because the parse throws on malformed JSON and
        // would skip this call.
        stopProcess(sim, SIGTERM);
        *exitCode = r.exitCode;
        // No output becomes an empty object, so the callers' `value()` lookups return their
        // defaults and fail as ordinary mismatches, with no parse exception.
        return nlohmann::json::parse(r.out.empty() ? "{}" : r.out);
    }

    TempFolder m_folder;
};

} // namespace

TEST_F(VyrnctlFirmwareTest, KeygenKeepsTheSecretKeyToItsOwnerAndNeverOverwritesIt)
{
    const std::string dir = (m_folder / "keys").string();
    const ProcessResult made = vyrnctl({"firmware", "keygen", "--out", dir});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    struct stat st
    {};
    // Fatal, because the mode checked next would otherwise be the zero from the initializer.
    ASSERT_EQ(stat((dir + "/firmware.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::file_size(dir + "/firmware.key"), 64u);
    const std::string pub = fileText(dir + "/firmware.pub");
    // `std::copy` below does not check the size of its destination, so a file of another length
    // must end the test here.
    ASSERT_EQ(pub.size(), 32u);
    vyrn::device::firmware::PublicKey key{};
    std::copy(pub.begin(), pub.end(), key.begin());
    // The id is computed again from the public key file, so the printed id is checked against the
    // key actually stored.
    const auto id = vyrn::device::firmware::keyIdOf(key);
    EXPECT_NE(made.out.find("key id: " + vyrn::device::firmware::hex(id.data(), id.size())), std::string::npos)
        << made.out;

    // Read before the second keygen: comparing the contents afterwards shows the key survived,
    // which the exit status and message alone would not.
    const std::string secret = fileText(dir + "/firmware.key");
    const ProcessResult again = vyrnctl({"firmware", "keygen", "--out", dir});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.err.find("never overwritten"), std::string::npos) << again.err;
    EXPECT_EQ(fileText(dir + "/firmware.key"), secret);

    // Signed with the new key: its public key checks it, the test key's does not.
    const std::string signedImage = image(100, "3.0.0", dir + "/firmware.key");
    // Version 3.0.0 is expected back as 0x00030000, just as the default 2.0.0 shows as 0x00020000
    // in the update tests.
    const ProcessResult info = vyrnctl({"firmware", "info", signedImage, "--key", dir + "/firmware.pub"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("firmware version: 0x00030000"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("signature: valid"), std::string::npos) << info.out;
}

TEST_F(VyrnctlFirmwareTest, InfoRefusesAMalformedImageNamingTheField)
{
    const std::string good = image(1000);
    std::string bytes = fileText(good);
    const std::string truncated = (m_folder / "truncated.vfw").string();
    // 900 bytes is the whole file, header included, so it cannot hold the 1000 bytes of body its
    // header announces.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 900);
    // Changed only after the truncated copy is written, so each file has a single defect and the
    // message must name that one.
    bytes[0] = 'X';
    const std::string notImage = (m_folder / "magic.vfw").string();
    std::ofstream(notImage, std::ios::binary) << bytes;
    const struct
    {
        std::string file;
        const char* words;
    } cases[] = {{truncated, "the body length says 1000 bytes"}, {notImage, "the magic is not \"VFW1\""}};
    for (const auto& c : cases) {
        const ProcessResult r = vyrnctl({"firmware", "info", c.file});
        EXPECT_EQ(r.exitCode, 15);
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    }
}

TEST_F(VyrnctlFirmwareTest, UpdateOutcomesAndExitStatuses)
{
    const std::string newImage = image(12000);
    // The first row runs vyrnsim with its defaults and must succeed; every other row changes one
    // option and must be refused with status 15. `words` is a part of the JSON `message` that
    // tells the refusals apart.
    const struct
    {
        std::vector<std::string> sim;
        const char* outcome;
        int exitCode;
        const char* words;
    } cases[] = {
        {{}, "updated", 0, "runs firmware 0x00020000, confirmed"},
        {{"--hardware-id", "0x1111"}, "refused", 15, "board 0x4D31, the module is board 0x1111"},
        {{"--trust", (m_folder / "other.pub").string()}, "refused", 15, "not trusted"},
        {{"--protocol", "3"}, "refused", 15, "protocol version 3"},
    };
    // The table holds only the path, so the file must be written before the loop starts a
    // simulator with it. It has the length of a public key but is not the one that signed the
    // image.
    std::ofstream(m_folder / "other.pub", std::ios::binary) << std::string(32, 'k');
    for (const auto& c : cases) {
        int exitCode = -1;
        const nlohmann::json j = update(c.sim, newImage, &exitCode);
        EXPECT_EQ(exitCode, c.exitCode) << j.dump();
        EXPECT_EQ(j.value("outcome", ""), c.outcome);
        EXPECT_NE(j.value("message", "").find(c.words), std::string::npos) << j.dump();
    }
}

TEST_F(VyrnctlFirmwareTest, APowerCutIsInterruptedAndTheUpdateAgainResumes)
{
    // 40000 bytes of body, so the cut at byte 20000 comes about halfway, with data already stored
    // and more still to send.
    const std::string newImage = image(40000);
    const std::string flash = (m_folder / "module.flash").string();
    int exitCode = -1;
    const nlohmann::json cut = update({"--flash", flash, "--cut-at-byte", "20000"}, newImage, &exitCode);
    EXPECT_EQ(exitCode, 16) << cut.dump();
    EXPECT_EQ(cut.value("outcome", ""), "interrupted");
    EXPECT_NE(cut.value("message", "").find("runs its old firmware"), std::string::npos) << cut.dump();
    EXPECT_GT(cut.value("held_offset", 0), 0);

    // A new simulator process on the same flash file, now without the cut: what the first run
    // stored is all it can resume from.
    const nlohmann::json again = update({"--flash", flash}, newImage, &exitCode);
    EXPECT_EQ(exitCode, 0) << again.dump();
    EXPECT_EQ(again.value("outcome", ""), "updated");
    // Still the old version, so the interrupted transfer did not replace the firmware the module
    // runs.
    EXPECT_EQ(again.value("firmware_before", ""), "0x00010000");
    // Both checks are needed, since 0 is also a multiple of 4096 and would mean a start from the
    // beginning. For scale, the last multiple below the cut at 20000 is 16384.
    EXPECT_GT(again.value("resumed_from", 0), 0);
    EXPECT_EQ(again.value("resumed_from", 0) % 4096, 0);
}

// The station given an image updates each module whose firmware differs before configuring
// it; one it cannot update is a FAIL and is not configured. Each record holds the firmware
// before and after and the update's outcome.
TEST_F(VyrnctlFirmwareTest, StationUpdatesEachModuleBeforeConfiguringIt)
{
    const std::string newImage = image(9000);
    const std::string settings = (m_folder / "Setting.xml").string();
    std::ofstream(settings) << kDefaultSettingXml;
    const std::string log = (m_folder / "station.jsonl").string();
    const std::string writes = (m_folder / "writes.jsonl").string();
    RunningProcess good = startProcess({VYRNSIM_PATH, "--frame-ms", "0", "--no-flash-delays"});
    RunningProcess otherBoard = startProcess(
        {VYRNSIM_PATH, "--frame-ms", "0", "--no-flash-delays", "--hardware-id", "0x1111", "--log", writes});
    const std::string goodPort = readLine(good), otherPort = readLine(otherBoard);
    RunningProcess station = startProcess({VYRNCTL_PATH, "station", "--settings", settings, "--log", log, "--port",
                                           goodPort, "--port", otherPort, "--firmware", newImage});
    // Waits for two lines, one for each module, before the station is interrupted; stopping it
    // sooner could lose a record. The text is used only in the failure message below.
    const std::string first = readLine(station), second = readLine(station);
    EXPECT_EQ(stopProcess(station, SIGINT), 0);
    stopProcess(good, SIGTERM);
    stopProcess(otherBoard, SIGTERM);
    // Keyed by port, so the order in which the two modules finish does not matter.
    std::map<std::string, nlohmann::json> byPort;
    for (const std::string& line : lines(fileText(log))) {
        const nlohmann::json r = nlohmann::json::parse(line);
        byPort[r["port"]] = r;
    }
    // Fatal, because `byPort[...]` would add a null record for a missing port and the lookups
    // below would then read fields from it.
    ASSERT_EQ(byPort.size(), 2u) << first << "\n"
                                 << second;
    const nlohmann::json& updated = byPort[goodPort];
    EXPECT_EQ(updated["result"], "PASS") << updated.dump();
    EXPECT_EQ(updated["firmware_before"], "0x00010000");
    EXPECT_EQ(updated["firmware_after"], "0x00020000");
    EXPECT_EQ(updated["firmware_update"], "updated");
    const nlohmann::json& refused = byPort[otherPort];
    EXPECT_EQ(refused["result"], "FAIL");
    EXPECT_EQ(refused["firmware_update"], "refused");
    EXPECT_EQ(refused["firmware_after"], "0x00010000");
    // The same status a single `firmware update` ends with when the module refuses the image.
    EXPECT_EQ(refused["exit_status"], 15);
    EXPECT_EQ(refused["failures"][0]["code"], "firmware_update_failed") << refused.dump();
    EXPECT_EQ(fileText(writes), ""); // not configured
    // Checks the log against the record schema with a separate script, so the FAIL record has to
    // conform as well as the PASS one.
    const ProcessResult valid = runProcess({"/usr/bin/python3", VALIDATE_RECORDS, RECORD_SCHEMA, log});
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
}
