// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnsim/FlashOptions.h"

#include "support/SafeFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vyrn::sim {

// Turns the command-line options of the flash and the firmware update into fields of
// SimulatorOptions, and holds their help text. parseFlashOption handles one argument per call: it
// tells whether the name belongs here, takes the value that follows, and checks its range before
// narrowing it to the field. Options apply in the order given, so a later one overrides an earlier
// one that sets the same field, while each trusted key is added to the list. The defaults quoted
// in the text are plain words and have to be kept in step with the values set elsewhere.
const char kFlashUsage[] =
    "\n"
    "The flash (version 4: two slots, a signed firmware update, a trial start):\n"
    "  --flash FILE         keep the flash and the boot state in FILE (made when missing);\n"
    "                       killing vyrnsim is a power cut, starting it on FILE again the\n"
    "                       power coming back (default: a flash in memory)\n"
    "  --trust KEY.pub      trust this Ed25519 public key (32 raw bytes); repeatable\n"
    "                       (default: the project's test key, for tests only)\n"
    "  --fw-version V       the firmware of a new flash (default 0x00010000)\n"
    "  --cut-at-flash N     lose power inside the N-th flash operation (from 1) and exit\n"
    "  --cut-at-byte N      lose power after the N-th byte received (from 1) and exit\n"
    "  --no-flash-delays    erase, program and restart (--restart-ms) take no time\n"
    "  --slot-capacity B    bytes of a slot (default 262144)\n"
    "  --sector-size B      bytes of a sector, the erase unit (default 4096)\n"
    "  --page-size B        bytes of a page, the program unit (default 256)\n"
    "  --erase-ms MS        erase of a sector (default 25)\n"
    "  --program-ms MS      program of a page (default 0.5)\n"
    "  --max-request B      longest request payload taken, 128 to 1024 (default 1024)\n"
    "  --window N           firmware data requests unanswered at once, 1 to 16 (default 8)\n"
    "  --hardware-id ID     the board (default 0x4D31)\n";

namespace {

// Base 0 lets the prefix choose the base: 0x10 is 16 and 010 is 8. The caller's max has to fit T,
// since the cast does not check. strtoull reports overflow through errno alone, hence the reset
// before it, and it wraps a minus sign, turning -1 into the largest value, hence the test for one.
// The target is written only on success.
template <typename T>
bool number(const char* text, unsigned long long max, T* value)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (!*text || *end || errno || *text == '-' || v > max)
        return false;
    *value = static_cast<T>(v);
    return true;
}

// Fractions are allowed and rounded to whole microseconds: 0.5 gives 500. strtod also reads "nan",
// which would pass both range comparisons, so isfinite has to refuse it. The upper limit is ten
// minutes.
bool milliseconds(const char* text, std::int64_t* us)
{
    char* end = nullptr;
    const double ms = std::strtod(text, &end);
    if (!*text || *end || !std::isfinite(ms) || ms < 0 || ms > 600000)
        return false;
    *us = static_cast<std::int64_t>(std::llround(ms * 1000));
    return true;
}

} // namespace

// On Taken with a value, *i is left on that value, so the caller's loop steps on to the next
// option. NotMine leaves *i and the options untouched for another parser to try; Bad comes with a
// message in error.
OptionParse parseFlashOption(int argc, char** argv, int* i, SimulatorOptions& options, std::string* error)
{
    const std::string arg = argv[*i];
    FirmwareOptions& fw = options.firmware;
    // Has no value, so it is handled before the list below. An --erase-ms or --program-ms given
    // after it sets that time again.
    if (arg == "--no-flash-delays") {
        fw.timing = {0, 0};
        options.restartMs = 0;
        return OptionParse::Taken;
    }
    // A new option with a value needs its name here and a branch in the chain below. Without the
    // name it is NotMine; without the branch it is accepted and does nothing.
    static const char* const kValued[] = {"--flash", "--trust", "--fw-version", "--cut-at-flash",
                                          "--cut-at-byte", "--slot-capacity", "--sector-size", "--page-size",
                                          "--erase-ms", "--program-ms", "--max-request",
                                          "--window", "--hardware-id"};
    bool mine = false;
    for (const char* name : kValued)
        mine = mine || arg == name;
    if (!mine)
        return OptionParse::NotMine;
    if (*i + 1 >= argc) {
        *error = "missing value: " + arg;
        return OptionParse::Bad;
    }
    const char* value = argv[++*i];
    // Holds a number until its range is known to fit the narrower field it goes to.
    unsigned long long n = 0;
    bool ok = true;
    if (arg == "--flash")
        fw.flashPath = value;
    else if (arg == "--trust") {
        std::string bytes;
        if (const auto read = support::readRegularFile(value, bytes); !read.ok()) {
            *error = std::string("cannot read the key ") + value + ": " + read.cause();
            return OptionParse::Bad;
        }
        // The exact size also keeps the copy below within the fixed-size key.
        if (bytes.size() != device::firmware::kPublicKeySize) {
            *error = std::string(value) + " is not an Ed25519 public key of 32 raw bytes";
            return OptionParse::Bad;
        }
        device::firmware::PublicKey key{};
        std::copy(bytes.begin(), bytes.end(), key.begin());
        fw.trusted.push_back(key);
    } else if (arg == "--fw-version") {
        const auto version = device::firmware::parseVersionText(value);
        ok = version.has_value();
        if (ok)
            options.identity.firmwareVersion = *version;
    } else if (arg == "--cut-at-flash")
        ok = number(value, ~0ull, &fw.cut.atOperation) && fw.cut.atOperation > 0;
    else if (arg == "--cut-at-byte")
        ok = number(value, ~0ull, &options.cutAtByte) && options.cutAtByte > 0;
    else if (arg == "--slot-capacity" && (ok = number(value, 64ull << 20, &n) && n > 0))
        options.identity.slotCapacity = static_cast<std::uint32_t>(n);
    else if (arg == "--sector-size" && (ok = number(value, 0xFFFF, &n) && n >= 256))
        options.identity.sectorSize = static_cast<std::uint16_t>(n);
    else if (arg == "--page-size" && (ok = number(value, 0xFFFF, &n) && n > 0))
        fw.geometry.pageSize = static_cast<std::uint32_t>(n);
    else if (arg == "--erase-ms")
        ok = milliseconds(value, &fw.timing.eraseUs);
    else if (arg == "--program-ms")
        ok = milliseconds(value, &fw.timing.programUs);
    else if (arg == "--max-request" && (ok = number(value, 1024, &n) && n >= 128))
        options.identity.maxRequestPayload = static_cast<std::uint16_t>(n);
    else if (arg == "--window" && (ok = number(value, 16, &n) && n >= 1))
        options.identity.window = static_cast<std::uint8_t>(n);
    else if (arg == "--hardware-id" && (ok = number(value, 0xFFFF, &n)))
        options.identity.hardwareId = static_cast<std::uint16_t>(n);
    // Branches that test the value in their condition fail it by falling through: for --window 17
    // number returns false, ok becomes false, no later name matches, and the refusal happens here.
    if (!ok) {
        *error = "not a value " + arg + " takes: " + value;
        return OptionParse::Bad;
    }
    // Checked after each option with a value, against the sizes set so far: 4096 with pages of 256
    // passes, with pages of 3000 it leaves 1096 and is refused. --page-size takes no 0, which
    // would divide by zero here.
    if (options.identity.sectorSize % fw.geometry.pageSize != 0) {
        *error = "the sector size must be a whole number of pages";
        return OptionParse::Bad;
    }
    return OptionParse::Taken;
}

} // namespace vyrn::sim
