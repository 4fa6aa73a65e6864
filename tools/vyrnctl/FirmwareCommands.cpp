// SPDX-License-Identifier: Apache-2.0
// vyrnctl firmware: keygen, pack, info and update.
#include "device/FirmwareCommands.h"
#include "device/FirmwareImage.h"
#include "operations/FirmwareUpdate.h"
#include "operations/ModuleConnection.h"
#include "operations/ModuleLine.h"
#include "support/SafeFile.h"
#include "support/System.h"
#include "tools/vyrnctl/Commands.h"
#include "tools/vyrnctl/ExitCodes.h"
#include "tools/vyrnctl/Interrupts.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vyrn::ctl {

using device::firmware::hex;
using device::firmware::ImageFile;
using device::firmware::keyIdOf;
using device::firmware::PublicKey;
using device::firmware::SecretKey;
using device::firmware::versionText;
using ops::FirmwareOutcome;
using ops::FirmwareUpdateResult;
using ops::ModuleConnection;
using support::FileStatus;
using support::pathFromUtf8;
using support::pathText;
using support::readRegularFile;

namespace fs = std::filesystem;

namespace {

// A little more than the largest slot a module may announce, and its header.
constexpr std::size_t kMaxImageBytes = std::size_t{64} * 1024 * 1024;

// An image that cannot be read and one that does not parse end with the same status, so
// loadImage's callers can return what it gives them as it is.
int failImage(const std::string& path, const std::string& why)
{
    return fail(ops::EXIT_FIRMWARE_REFUSED, path + ": " + why);
}

// `why` gets the bare cause with no path, because each caller words its own message around it. It
// must not be null: it is written on failure without a check. On failure `bytes` keeps what it
// held.
bool readBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* why,
               std::size_t maxBytes = kMaxImageBytes)
{
    std::string text;
    const FileStatus read = readRegularFile(pathFromUtf8(path), text, maxBytes);
    if (!read.ok()) {
        *why = read.cause();
        return false;
    }
    // readRegularFile fills a string, so the contents are converted here. Each char becomes a
    // uint8_t modulo 256: a byte 0xFF that reads as -1 where char is signed comes out as 255
    // again.
    bytes.assign(text.begin(), text.end());
    return true;
}

// N comes from the array passed in, so the same code reads a secret or a public key and holds the
// file to that key's exact size. The file is raw bytes: one with a newline added at its end has N
// + 1 bytes and is refused. `key` is written on success alone.
template <std::size_t N>
bool readKey(const std::string& path, std::array<std::uint8_t, N>& key, std::string* why)
{
    std::vector<std::uint8_t> bytes;
    // A key needs far less room than an image, so a tighter limit replaces the default.
    if (!readBytes(path, bytes, why, 4096))
        return false;
    // This check also guards the copy below, which writes as many bytes as the file held into an
    // array of N.
    if (bytes.size() != N) {
        *why = "is not a key of " + std::to_string(N) + " raw bytes (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return true;
}

// Made readable by its owner only before a byte of it is written; never over a file that is there.
bool writeNewFile(const fs::path& path, const std::uint8_t* data, std::size_t size, bool secret, std::string* why)
{
    std::error_code ec;
    if (fs::exists(path, ec)) {
        *why = pathText(path) + " is there already (a key is never overwritten)";
        return false;
    }
    {
        // The file is first created empty and closed at the end of this block, so that its
        // permissions can be set before the second open writes the data.
        std::ofstream create(path, std::ios::binary);
        if (!create) {
            *why = "cannot create " + pathText(path);
            return false;
        }
    }
    // `replace` drops whatever access creation gave to group and others, where adding the owner's
    // bits would leave it.
    if (secret)
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes what is still buffered, so a disk that fills up at that moment shows in the
    // stream's state. It has to come before the test below.
    out.close();
    if (ec || !out) {
        *why = "cannot write " + pathText(path);
        return false;
    }
    return true;
}

int runKeygen(const Options& o)
{
    const fs::path dir = pathFromUtf8(o.outPath);
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, creating the first key
    // file in it fails and that is what the user is told.
    fs::create_directories(dir, ec);
    const auto pair = device::firmware::generateKeyPair();
    std::string why;
    // The order matters: `||` goes on to the public key once the secret one is written, so a
    // failure on the secret key leaves no new public key without its partner.
    if (!writeNewFile(dir / "firmware.key", pair.secretKey.data(), pair.secretKey.size(), true, &why)
        || !writeNewFile(dir / "firmware.pub", pair.publicKey.data(), pair.publicKey.size(), false, &why))
        return fail(ops::EXIT_FILE_NOT_WRITTEN, why);
    const auto id = keyIdOf(pair.publicKey);
    std::printf("secret key: %s (readable by you only: keep it safe, it signs firmware)\n"
                "public key: %s (give it to the modules: vyrnsim --trust)\n"
                "key id: %s\n",
                pathText(dir / "firmware.key").c_str(), pathText(dir / "firmware.pub").c_str(),
                hex(id.data(), id.size()).c_str());
    return ops::EXIT_OK;
}

// The key and the body are both read and checked before anything is written, so a bad input leaves
// a file already at the output path as it was.
int runPack(const Options& o)
{
    SecretKey secret{};
    std::vector<std::uint8_t> body;
    std::string why;
    if (!readKey(o.keyPath, secret, &why))
        return fail(ops::EXIT_FAILURE_OTHER, "the secret key " + o.keyPath + " " + why);
    if (!readBytes(o.bodyPath, body, &why))
        return fail(ops::EXIT_FAILURE_OTHER, "cannot read the body " + o.bodyPath + ": " + why);
    if (body.empty())
        return fail(ops::EXIT_FAILURE_OTHER, "the body " + o.bodyPath + " is empty");
    // The version and the counter are dereferenced without a check, so both options must be set
    // before this is called.
    const auto image = device::firmware::packImage(body, o.hardwareId, *o.fwVersion, *o.fwCounter, secret);
    const std::string text(image.begin(), image.end());
    if (const FileStatus written = support::replaceFileSafely(pathFromUtf8(o.outPath), text); !written.ok())
        return fail(ops::EXIT_FILE_NOT_WRITTEN, "cannot write " + o.outPath + ": " + written.cause());
    // The public key is derived from the secret one, so the user gives a single key file and still
    // sees the id that keygen printed for the pair.
    const auto id = keyIdOf(device::firmware::publicKeyOf(secret));
    std::printf("%s: firmware %s, counter %u, board 0x%04X, %zu bytes, key id %s\n", o.outPath.c_str(),
                versionText(*o.fwVersion).c_str(), *o.fwCounter, o.hardwareId, body.size(),
                hex(id.data(), id.size()).c_str());
    return ops::EXIT_OK;
}

// The image file, or the exit status of why not.
int loadImage(const std::string& path, const std::optional<PublicKey>& key, std::optional<ImageFile>& image)
{
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!readBytes(path, bytes, &why))
        return failImage(path, why);
    auto parsed = device::firmware::parseImage(bytes, key);
    // A missing image is the sign of failure; `problem` then names the header field or part at
    // fault and the reason. The caller's `image` is set after this test, so it stays untouched on
    // failure.
    if (!parsed.image)
        return failImage(path, "the " + parsed.problem.field + " " + parsed.problem.reason);
    image = std::move(parsed.image);
    return ops::EXIT_OK;
}

int runInfo(const Options& o)
{
    std::optional<PublicKey> key;
    if (!o.keyPath.empty()) {
        // readKey fills an array in place, so the optional needs a value first. A failed read
        // returns at once, hence past this block a key that is set is one that was read.
        key.emplace();
        if (std::string why; !readKey(o.keyPath, *key, &why))
            return fail(ops::EXIT_FAILURE_OTHER, "the public key " + o.keyPath + " " + why);
    }
    std::optional<ImageFile> image;
    // Word 0 is the action runFirmware chose by, so the path is word 1 and must be present.
    if (const int status = loadImage(o.words[1], key, image); status != ops::EXIT_OK)
        return status;
    const auto& h = image->header;
    // The signature line can go by `key` alone: an image that parseImage refused with that key has
    // already made loadImage return.
    std::printf("board (hardware id): 0x%04X\nfirmware version: %s\nsecurity counter: %u\nbody: %u bytes\n"
                "body SHA-256: %s\nkey id: %s\nsignature: %s\n",
                h.hardwareId, versionText(h.firmwareVersion).c_str(), h.securityCounter, h.bodyLength,
                hex(h.bodySha256.data(), h.bodySha256.size()).c_str(), hex(h.keyId.data(), h.keyId.size()).c_str(),
                key ? "valid (checked with the key given)" : "not checked (give --key PUBLIC)");
    return ops::EXIT_OK;
}

// The first four outcomes have a fixed status. Failed leaves the switch, and the device error
// decides if there is one.
int exitFor(const FirmwareUpdateResult& r)
{
    switch (r.outcome) {
    case FirmwareOutcome::Updated: return ops::EXIT_OK;
    case FirmwareOutcome::Refused: return ops::EXIT_FIRMWARE_REFUSED;
    case FirmwareOutcome::Interrupted: return ops::EXIT_FIRMWARE_INTERRUPTED;
    case FirmwareOutcome::Reverted: return ops::EXIT_FIRMWARE_REVERTED;
    case FirmwareOutcome::Failed: break;
    }
    if (r.error.code != RadarDeviceErrorCode::None)
        return ops::exitCodeFor(r.error.code);
    return ops::EXIT_FAILURE_OTHER;
}

// The ordered type keeps the keys in the order they are added here.
nlohmann::ordered_json updateJson(const Options& o, const FirmwareUpdateResult& r)
{
    nlohmann::ordered_json j;
    j["port"] = o.port;
    j["outcome"] = ops::firmwareOutcomeName(r.outcome);
    j["message"] = r.message;
    // A status of 0 is written as null, any other as its number. Both branches are made JSON
    // values because the conditional needs one common type.
    j["module_status"] = r.moduleStatus ? nlohmann::ordered_json(r.moduleStatus) : nlohmann::ordered_json(nullptr);
    j["firmware_before"] = versionText(r.versionBefore);
    j["firmware_after"] = versionText(r.versionAfter);
    j["resumed_from"] = r.resumedFrom;
    j["held_offset"] = r.heldOffset;
    j["bytes_sent"] = r.bytesSent;
    // Without an identity read after the update these two keys are left out, not written as null.
    if (r.identityAfter) {
        j["running_slot"] = r.identityAfter->runningSlot;
        j["slot_state"] = r.identityAfter->slotState == device::protocol::kSlotTrial ? "trial" : "confirmed";
    }
    // The same function gives the process its exit status, so the object and the process agree.
    j["exit_status"] = exitFor(r);
    return j;
}

const char* stepWord(ops::FirmwareStep step)
{
    switch (step) {
    case ops::FirmwareStep::Checking: return "checking";
    case ops::FirmwareStep::Beginning: return "header";
    case ops::FirmwareStep::Sending: return "sending";
    case ops::FirmwareStep::Verifying: return "verifying";
    case ops::FirmwareStep::Activating: return "activating";
    case ops::FirmwareStep::Restarting: return "restarting";
    case ops::FirmwareStep::ReadingBack: return "reading back";
    case ops::FirmwareStep::Confirming: return "confirming";
    case ops::FirmwareStep::Done: return "done";
    }
    return "";
}

int runUpdate(const Options& o)
{
    std::optional<ImageFile> image;
    // The image is loaded before the port is opened, so a refused file ends here with the module
    // not contacted.
    if (const int status = loadImage(o.imagePath, std::nullopt, image); status != ops::EXIT_OK)
        return status;
    // This is in place before the connection is opened and lasts until the function returns, so it
    // covers the whole update. The second interrupt reaches updateFirmware through options.stop.
    const FinishBeforeInterrupting finishFirst({}, FinishBeforeInterrupting::Second::StopsNow);
    ModuleConnection connection;
    std::int32_t speed = o.baud.value_or(device::protocol::kDefaultSpeed);
    if (o.baudAuto) {
        // The speed that answered sets how long the module's answers may take.
        const auto answered = ops::openAtFirstSpeed(connection, o.port, ops::everyLineSpeed());
        if (!answered)
            return fail(ops::exitCodeFor(connection.error().code), connection.error().message);
        std::fprintf(stderr, "vyrnctl: the module answers at %d bit/s\n", *answered);
        speed = *answered;
    } else if (!openModule(connection, o, speed))
        return fail(ops::exitCodeFor(connection.error().code), connection.error().message);
    ops::FirmwareUpdateOptions options;
    options.lineSpeed = speed;
    options.stop = finishFirst.stopNow();
    // Starting from Done makes the first real step differ from `shown`, so it gets its line.
    ops::FirmwareStep shown = ops::FirmwareStep::Done;
    std::uint32_t shownOffset = 0, sendingFrom = 0;
    std::chrono::steady_clock::time_point sendingSince;
    // The lambda holds these locals by reference, so it must not be called after runUpdate
    // returns. Tenths are compared by whole division: with a length of 1000, going from 90 to 110
    // moves from 0 to 1 and prints, while 110 to 190 stays at 1. An image within the 64 MiB limit
    // keeps offset * 10 below 2^32.
    options.progress = [&](const ops::FirmwareProgress& p) {
        // A line per step, and one per tenth of the body on the way, with the rate and the time left.
        const bool tenth = p.length && p.offset * 10 / p.length != shownOffset * 10 / p.length;
        if (o.json || (p.step == shown && !tenth))
            return;
        const auto now = std::chrono::steady_clock::now();
        if (p.step == ops::FirmwareStep::Sending && shown != p.step) {
            sendingSince = now;
            sendingFrom = p.offset;
            std::fprintf(stderr, "sending from byte %u of %u%s\n", p.offset, p.length,
                         p.offset ? " (the module holds the bytes before it)" : "");
        } else if (p.step == ops::FirmwareStep::Sending) {
            const double seconds = std::chrono::duration<double>(now - sendingSince).count();
            // The rate counts from where this run began, not from byte 0, or a resumed update
            // would look too fast. Starting at 400 of 1000 and reaching 700 after 3 s gives 100
            // bytes/s, so 3 s are left.
            const double rate = seconds > 0 ? (p.offset - sendingFrom) / seconds : 0;
            std::fprintf(stderr, "sending: %u of %u bytes, %.1f KiB/s, %.0f s left\n", p.offset, p.length,
                         rate / 1024, rate > 0 ? (p.length - p.offset) / rate : 0.0);
        } else
            std::fprintf(stderr, "%s\n", stepWord(p.step));
        // Reached when a line was printed, so the next tenth is measured from the last line shown
        // and not from the last call.
        shown = p.step;
        shownOffset = p.offset;
    };
    const FirmwareUpdateResult r = ops::updateFirmware(connection.handle(), *connection.identity(), *image, options);
    if (o.json)
        std::printf("%s\n", updateJson(o, r).dump().c_str());
    const int status = exitFor(r);
    // With --json the object printed above already carries the message, so it is not said again on
    // standard error.
    if (status != ops::EXIT_OK)
        return o.json ? status : fail(status, r.message);
    if (!o.json) {
        std::printf("%s\n", r.message.c_str());
        if (r.resumedFrom)
            std::printf("resumed from byte %u (the module held it already)\n", r.resumedFrom);
    }
    return ops::EXIT_OK;
}

} // namespace

// Gives callers outside this file a parsed image they can share but not change. On failure the
// reason has been printed and `image` is left as it was.
int loadFirmwareImage(const std::string& path, std::shared_ptr<const ImageFile>& image)
{
    std::optional<ImageFile> loaded;
    if (const int status = loadImage(path, std::nullopt, loaded); status != ops::EXIT_OK)
        return status;
    image = std::make_shared<const ImageFile>(std::move(*loaded));
    return ops::EXIT_OK;
}

// Any word other than the three tested here runs an update, so unknown actions must be turned away
// before this call, and `words` must not be empty.
int runFirmware(const Options& o)
{
    const std::string& action = o.words.front();
    if (action == "keygen")
        return runKeygen(o);
    if (action == "pack")
        return runPack(o);
    if (action == "info")
        return runInfo(o);
    return runUpdate(o);
}

} // namespace vyrn::ctl
