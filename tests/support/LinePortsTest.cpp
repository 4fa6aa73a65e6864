// SPDX-License-Identifier: Apache-2.0
// The settings file's digest in the station's records, and telling one port by its names.
#include "support/PortIdentity.h"
#include "support/Sha256.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <pty.h>
#include <unistd.h>

using vyrn::support::identifyPort;
using vyrn::support::onePortPerDevice;
using vyrn::support::PortIdentity;
using vyrn::support::PortsByDevice;
using vyrn::support::Sha256;
using vyrn::support::sha256Hex;

namespace fs = std::filesystem;

// The test vectors of FIPS 180-4's examples, and the one-block boundary cases.
TEST(Sha256, StandardTestVectors)
{
    // The longer inputs exercise the padding, which needs 9 bytes after the text: one marker byte
    // and an 8-byte length. The 56-byte text makes 65 and spills into a second 64-byte block, the
    // 112-byte one just fits two blocks, and the million bytes fill 15625 blocks exactly, so the
    // padding gets a block of its own.
    const struct
    {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // A failure prints the input's size, since the last input is a million characters long.
    for (const auto& c : cases)
        EXPECT_EQ(sha256Hex(c.input), c.digest) << c.input.size();
}

TEST(Sha256, FedInPiecesGivesTheSameDigest)
{
    const std::string text(1000, 'x');
    Sha256 pieces;
    // Seven does not divide the 64-byte block, so pieces straddle block ends: the one from byte 63
    // runs to byte 69. The last, from byte 994, has only six bytes because substr stops at the
    // end.
    for (std::size_t i = 0; i < text.size(); i += 7)
        pieces.add(std::string_view(text).substr(i, 7));
    Sha256 whole;
    whole.add(text);
    EXPECT_EQ(pieces.finish(), whole.finish());
}

TEST(PortIdentity, LinksToOneTerminalAreOnePort)
{
    // Both ends of each terminal stay open until the test's end, since the device behind a name
    // goes away with its master.
    int master = -1, slave = -1, otherMaster = -1, otherSlave = -1;
    char name[128], otherName[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ASSERT_EQ(openpty(&otherMaster, &otherSlave, otherName, nullptr, nullptr), 0);
    const TempFolder folder;
    const fs::path& dir = folder.path;
    fs::create_symlink(name, dir / "by-id");
    fs::create_symlink(dir / "by-id", dir / "link-to-link");

    const PortsByDevice ports =
        onePortPerDevice({name, (dir / "by-id").string(), otherName, name, (dir / "link-to-link").string(),
                          (dir / "missing").string(), (dir / "missing").string()});
    // The first name given for a device is the one kept, in the order of the input. A path that
    // does not exist has no device to compare, yet giving it twice still lists it once.
    EXPECT_EQ(ports.ports, (std::vector<std::string>{name, otherName, (dir / "missing").string()}));
    // Each pair is a dropped name and the kept name it stands for. The second `name` and the
    // second missing path are exact copies, so they are not reported here.
    const std::vector<std::pair<std::string, std::string>> repeats = {{(dir / "by-id").string(), name},
                                                                      {(dir / "link-to-link").string(), name}};
    EXPECT_EQ(ports.repeats, repeats);
    EXPECT_EQ(identifyPort(name), identifyPort((dir / "by-id").string()));
    EXPECT_NE(identifyPort(name), identifyPort(otherName));
    EXPECT_FALSE(identifyPort((dir / "missing").string()));

    for (const int fd : {master, slave, otherMaster, otherSlave})
        close(fd);
}
