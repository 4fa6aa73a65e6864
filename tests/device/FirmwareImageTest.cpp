// SPDX-License-Identifier: Apache-2.0
// The firmware image file: its header's layout, the refusal of each malformed field, and the
// module's side of FW_BEGIN to FW_ABORT on the simulator's flash, status by status.
#include "device/FirmwareCommands.h"
#include "device/FirmwareImage.h"
#include "tools/vyrnsim/FirmwareSlots.h"
#include "tools/vyrnsim/Flash.h"
#include "../common/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vyrn::device::firmware;
using namespace vyrn::device::protocol;
using vyrn::sim::Flash;
using vyrn::sim::FirmwareOptions;
using vyrn::sim::FirmwareSlots;

namespace {

// Reads the raw key bytes, as many as SecretKey holds, from the folder the build passes in as
// VYRN_TEST_KEY_DIR. The key id test compares against a fixed digest, so it holds for this one key
// file; a new key there means a new expected value.
SecretKey testKey()
{
    std::ifstream in(std::string(VYRN_TEST_KEY_DIR) + "/TEST-ONLY-firmware-signing.key", std::ios::binary);
    SecretKey key{};
    in.read(reinterpret_cast<char*>(key.data()), key.size());
    return key;
}

// The pattern is the same on each call, so a test can rebuild the expected bytes instead of
// keeping them. It starts 5, 18, 31 and repeats after 256 bytes. A shorter body is the start of a
// longer one: body(10) equals the first ten bytes of body(20), which the FirmwareSlots test relies
// on.
std::vector<std::uint8_t> body(std::size_t size)
{
    std::vector<std::uint8_t> b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return b;
}

} // namespace

TEST(FirmwareImage, HeaderFieldsSitWhereTheFormatPutsThem)
{
    ImageHeader h;
    // The numbers are picked so that a wrong byte order shows: 0x4D31 has to come out as 31 4D,
    // and 0x00012345 as 45 23 01 00.
    h.hardwareId = 0x4D31;
    h.firmwareVersion = 0x00010203;
    h.securityCounter = 7;
    h.bodyLength = 0x00012345;
    h.bodySha256.fill(0x11);
    h.keyId.fill(0x22);
    h.signature.fill(0x33);
    const std::vector<std::uint8_t> bytes = encodeHeader(h);
    ASSERT_EQ(bytes.size(), 128u);
    // Magic at 0, hardware id at 4, two reserved bytes at 6, version at 8, security counter at 12,
    // body length at 16.
    const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 20);
    EXPECT_EQ(head, (std::vector<std::uint8_t>{'V', 'F', 'W', '1', 0x31, 0x4D, 0, 0, 0x03, 0x02, 0x01, 0x00, 7, 0, 0, 0,
                                               0x45, 0x23, 0x01, 0x00}));
    // Checking the first and last byte of each fill pins the field edges: digest 20 to 51, key id
    // 52 to 59, reserved 60 to 63, signature 64 to 127.
    EXPECT_EQ(bytes[20], 0x11);
    EXPECT_EQ(bytes[51], 0x11);
    EXPECT_EQ(bytes[52], 0x22);
    EXPECT_EQ(bytes[59], 0x22);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 60, bytes.begin() + 64)), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(bytes[64], 0x33);
    EXPECT_EQ(bytes[127], 0x33);
    // parseHeader takes no key, so the made-up digest and signature come back unjudged.
    EXPECT_EQ(parseHeader(bytes.data(), bytes.size()).header, h);
}

TEST(FirmwareImage, KeyIdIsTheStartOfThePublicKeysSha256)
{
    const PublicKey key = publicKeyOf(testKey());
    const KeyId id = keyIdOf(key);
    EXPECT_EQ(hex(id.data(), id.size()), "8569f21d650f53a8"); // sha256sum of the .pub file
}

TEST(FirmwareImage, EachMalformedFieldIsNamed)
{
    // 1128 bytes: 128 of header, then 1000 of body. The cases below either alter this file or pack
    // a new one with one argument changed.
    const std::vector<std::uint8_t> good = packImage(body(1000), 0x4D31, 0x00020000, 1, testKey());
    const PublicKey key = publicKeyOf(testKey());
    const auto parsed = parseImage(good, key);
    ASSERT_TRUE(parsed.image) << parsed.problem.field;
    EXPECT_EQ(parsed.image->body, body(1000));

    // Overwrites one byte of a copy and does not sign again, so a changed header field no longer
    // matches the signature.
    const auto with = [&](std::size_t at, std::uint8_t value) {
        auto b = good;
        b[at] = value;
        return b;
    };
    const auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
    auto longer = good;
    longer.push_back(0);
    // Packed and signed like the good file, which leaves the zero length as the thing to refuse.
    const std::vector<std::uint8_t> empty = packImage({}, 0x4D31, 0x00020000, 1, testKey());
    const auto otherKey = generateKeyPair();
    // The named field also shows the order of the checks. A reserved byte set to 1 is reported as
    // such although the signature no longer fits either, and a file signed with another key fails
    // on its key id before its signature. Offset 500 lies in the body, offset 100 in the
    // signature.
    const struct
    {
        std::vector<std::uint8_t> file;
        const char* field;
    } cases[] = {
        {cut(100), "header"},
        {with(0, 'X'), "magic"},
        {with(6, 1), "reserved (offset 6)"},
        {with(61, 1), "reserved (offset 60)"},
        {empty, "body length"},
        {cut(128 + 999), "body length"},
        {longer, "body length"},
        {with(500, good[500] ^ 1), "body SHA-256"},
        {packImage(body(1000), 0x4D31, 0x00020000, 1, otherKey.secretKey), "key id"},
        {with(8, 9), "signature"}, // the version changed after signing
        {with(100, good[100] ^ 1), "signature"},
    };
    for (const auto& c : cases) {
        const ImageParse p = parseImage(c.file, key);
        EXPECT_FALSE(p.image) << c.field;
        EXPECT_EQ(p.problem.field, c.field) << p.problem.reason;
        EXPECT_FALSE(p.problem.reason.empty());
    }
    // Without a key the signature is not judged.
    EXPECT_TRUE(parseImage(with(8, 9)).image);
}

TEST(FirmwareImage, VersionsReadInEveryForm)
{
    EXPECT_EQ(parseVersionText("0x00010200"), 0x00010200u);
    EXPECT_EQ(parseVersionText("66048"), 66048u);
    // 1 * 65536 + 2 * 256 + 0 = 66048, the same number as in the two forms above.
    EXPECT_EQ(parseVersionText("1.2.0"), 0x00010200u);
    // 256 does not fit the one byte a part has, and 0x100000000 is one more than 32 bits can hold.
    for (const char* bad : {"", "-1", "1.2", "1.2.256", "0x100000000", "two"})
        EXPECT_FALSE(parseVersionText(bad)) << bad;
    EXPECT_EQ(versionText(0x00010200), "0x00010200");
}

// An operation cut short leaves its unit unreadable, in the file too, until it is erased again.
TEST(SimulatedFlash, AnInterruptedOperationLeavesItsSectorUnreadable)
{
    const TempFolder folder;
    const std::string path = (folder / "flash").string();
    const std::vector<std::uint8_t> bytes(256, 0x5A);
    {
        // This Flash is gone at the end of the block, so what the second one reads has to come
        // from the file. The folder is declared outside and outlives both.
        Flash flash;
        bool created = false;
        std::string error;
        ASSERT_TRUE(flash.attach(path, &created, &error)) << error;
        EXPECT_TRUE(created);
        ASSERT_TRUE(flash.erase(flash.sectorUnit(1, 0)));
        ASSERT_TRUE(flash.program(flash.sectorUnit(1, 0), 0, bytes.data(), bytes.size()));
        // The cut is an operation number: one past the count so far makes the very next call, the
        // program of sectorUnit(1, 1), the interrupted one.
        flash.setCut({flash.operations() + 1});
        EXPECT_FALSE(flash.program(flash.sectorUnit(1, 1), 0, bytes.data(), bytes.size()));
        EXPECT_TRUE(flash.powerLost());
        EXPECT_FALSE(flash.erase(flash.sectorUnit(1, 2))); // nothing after the cut
    }
    Flash again;
    // Starts as true so that attach has to clear it for a file that already exists.
    bool created = true;
    std::string error;
    ASSERT_TRUE(again.attach(path, &created, &error)) << error;
    EXPECT_FALSE(created);
    const auto kept = again.read(again.sectorUnit(1, 0));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), kept->begin()));
    EXPECT_FALSE(again.read(again.sectorUnit(1, 1)));
    // The erase of this unit was refused after the power was lost, so it never began and the unit
    // still reads.
    EXPECT_TRUE(again.read(again.sectorUnit(1, 2)));
    ASSERT_TRUE(again.erase(again.sectorUnit(1, 1)));
    EXPECT_TRUE(again.read(again.sectorUnit(1, 1)));
}

// FW_BEGIN answers the first check that fails, in the protocol's order; the other commands
// answer 11 with nothing in progress, and 14 in configuration mode.
TEST(FirmwareSlots, StatusesInTheirOrder)
{
    FirmwareOptions options;
    options.timing = {0, 0};
    // Sets the lowest security counter accepted: below, 1 is a downgrade and 2 passes.
    options.factoryCounter = 2;
    FirmwareSlots slots(options);
    std::string error;
    ASSERT_TRUE(slots.start(&error)) << error;
    const auto key = testKey();
    // FW_BEGIN carries the header alone, so the packed file is cut to 128 bytes. The body's length
    // and digest stay in it.
    const auto header = [&](std::size_t size, std::uint16_t hw, std::uint32_t counter, const SecretKey& k) {
        auto file = packImage(body(size), hw, 0x00020000, counter, k);
        file.resize(128);
        return file;
    };
    const auto other = generateKeyPair().secretKey;
    auto badMagic = header(10, 0x4D31, 2, key);
    badMagic[0] = 'W';
    const auto ask = [&](std::uint16_t command, std::vector<std::uint8_t> payload, bool inConfig = false) {
        return getU16(slots.answer(Frame{0, 1, command, std::move(payload)}, inConfig).payload.data());
    };
    // Several rows are wrong in more than one way, and the status tells which check came first. An
    // empty body answers the same status as one a single byte over 256 KiB.
    const struct
    {
        std::vector<std::uint8_t> payload;
        std::uint16_t status;
    } begins[] = {
        {std::vector<std::uint8_t>(127), STATUS_BAD_LENGTH},
        {badMagic, STATUS_BAD_LENGTH},
        {header(10, 0x1111, 0, other), STATUS_BAD_SIGNATURE}, // before the board and the counter
        {header(10, 0x1111, 0, key), STATUS_WRONG_HARDWARE},  // before the counter
        {header(10, 0x4D31, 1, key), STATUS_DOWNGRADE},
        {header(0, 0x4D31, 2, key), STATUS_TOO_LARGE},
        {header(256 * 1024 + 1, 0x4D31, 2, key), STATUS_TOO_LARGE},
    };
    for (const auto& b : begins)
        EXPECT_EQ(ask(CMD_FW_BEGIN, b.payload), b.status);
    for (std::uint16_t command : {CMD_FW_VERIFY, CMD_FW_ACTIVATE, CMD_FW_CONFIRM})
        EXPECT_EQ(ask(command, {}), STATUS_NO_UPDATE) << command;
    EXPECT_EQ(ask(CMD_FW_DATA, encodeDataRequest(0, body(4).data(), 4)), STATUS_NO_UPDATE);
    // Abort is the exception: with nothing in progress it still answers OK.
    EXPECT_EQ(ask(CMD_FW_ABORT, {}), STATUS_OK);
    EXPECT_EQ(ask(CMD_FW_BEGIN, header(10, 0x4D31, 2, key), true), STATUS_NOT_IN_CONFIG_MODE);
    EXPECT_EQ(ask(CMD_FW_ABORT, {}, true), STATUS_NOT_IN_CONFIG_MODE);
    EXPECT_EQ(slots.flashOperations(), 0u); // a refusal changes nothing

    // Data only at the next expected offset; bytes past the body are not taken.
    ASSERT_EQ(ask(CMD_FW_BEGIN, header(10, 0x4D31, 2, key)), STATUS_OK);
    // The pointer goes into a temporary that lives until the whole statement ends, after answer()
    // has returned. at + size must stay within its 20 bytes.
    const auto next = [&](std::uint32_t at, std::size_t size) {
        const Frame f = slots.answer(Frame{0, 1, CMD_FW_DATA, encodeDataRequest(at, body(20).data() + at, size)}, false);
        return decodeOffsetAnswer(f.payload)->offset;
    };
    // Four bytes at 4 are refused while 0 is expected. After 0 to 3 are taken, 16 bytes at 4 would
    // reach 20 but stop at the body's end, 10; a further send there moves nothing.
    EXPECT_EQ(next(4, 4), 0u);
    EXPECT_EQ(next(0, 4), 4u);
    EXPECT_EQ(next(4, 16), 10u);
    EXPECT_EQ(next(10, 4), 10u);
    // Passes because the ten bytes taken from body(20) are those of body(10), whose digest the
    // header holds.
    EXPECT_EQ(ask(CMD_FW_VERIFY, {}), STATUS_OK);
}
