// SPDX-License-Identifier: Apache-2.0
// The port source: names given by hand, a watched folder and the system's list in one
// round, each path once, and the hook each round calls.
#include "operations/PortSource.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <pty.h>
#include <unistd.h>

using vyrn::ops::FoundPort;
using vyrn::ops::PortRound;
using vyrn::ops::PortSource;

namespace {

namespace fs = std::filesystem;

std::vector<FoundPort> found(std::initializer_list<std::pair<const char*, bool>> ports)
{
    std::vector<FoundPort> list;
    for (const auto& [name, absent] : ports)
        list.push_back({name, absent});
    return list;
}

} // namespace

TEST(PortSource, GivenNamesComeFirstEachPathOnceAndAbsentWhenNeitherThereNorListed)
{
    int master = -1, slave = -1;
    char pty[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, pty, nullptr, nullptr), 0);
    PortSource source;
    source.setSystemPorts([] { return std::vector<std::string>{"ttyS0", "ttyVYRN7", "ttyUSB0"}; });
    source.setGivenPorts([&] {
        return std::vector<std::string>{"/dev/vyrn-gone", "/dev/ttyVYRN7", pty, "vyrn-gone", "ttyUSB0"};
    });
    // vyrn-gone is /dev/vyrn-gone again; ttyVYRN7 is listed by the system under its bare name.
    EXPECT_EQ(source.gather().ports,
              found({{"/dev/vyrn-gone", true}, {"/dev/ttyVYRN7", false}, {pty, false}, {"ttyUSB0", false}, {"ttyS0", false}}));
    ::close(slave);
    ::close(master);
}

// A name leads where the device library opens it, so the window, vyrnctl and the station
// compare and open the same path: only a bare name is looked up in /dev.
TEST(PortSource, APortPathIsThePathTheDeviceLibraryOpens)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-Kelto-if00", "/dev/serial/by-id/usb-Kelto-if00"},
        {"links/com1", "links/com1"},
        {"./pty", "./pty"},
        {"", ""},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(vyrn::ops::portPath(name), path) << name;
}

TEST(PortSource, AFolderListsItsEntriesSortedAndAMissingOneNothing)
{
    TempFolder temporary;
    const fs::path folder = temporary.path / "by-id";
    PortSource source;
    source.setFolder(folder);
    source.setSystemPorts([] { return std::vector<std::string>{"ttyS0"}; });
    EXPECT_EQ(source.gather().names(), std::vector<std::string>{"ttyS0"});

    fs::create_directories(folder);
    for (const char* name : {"usb-b", "usb-a"})
        std::ofstream(folder / name) << "";
    EXPECT_EQ(source.gather().names(),
              (std::vector<std::string>{(folder / "usb-a").string(), (folder / "usb-b").string(), "ttyS0"}));
}

// Every gather is one round, numbered, and the hooks hear of it with what it found; the
// given names are asked again each time, so an edit shows at the next round.
TEST(PortSource, EachRoundAsksAgainAndCallsTheHooksWithWhatItFound)
{
    std::vector<std::string> given = {"/dev/vyrn-a"};
    PortSource source;
    source.setGivenPorts([&] { return given; });
    std::vector<std::pair<std::uint64_t, std::vector<std::string>>> heard;
    int otherHook = 0;
    source.addRoundHook([&](const PortRound& round) { heard.emplace_back(round.number, round.names()); });
    source.addRoundHook([&](const PortRound&) { ++otherHook; });

    EXPECT_EQ(source.gather().number, 1u);
    given = {"/dev/vyrn-b", "/dev/vyrn-a"};
    EXPECT_EQ(source.gather().number, 2u);
    const decltype(heard) expected = {{1, {"/dev/vyrn-a"}}, {2, {"/dev/vyrn-b", "/dev/vyrn-a"}}};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(otherHook, 2);

    PortSource nothing; // no source set: an empty round, not a failure
    EXPECT_TRUE(nothing.gather().ports.empty());
}

// The ports known without the system's list ask neither the system nor count as a round; the
// system's list asked elsewhere makes the same round gather() would.
TEST(PortSource, KnownPortsLeaveTheSystemOutAndARoundCanTakeItsListReady)
{
    int asked = 0;
    int rounds = 0;
    PortSource source;
    source.setSystemPorts([&] { ++asked; return std::vector<std::string>{"ttyS0", "ttyVYRN7"}; });
    source.setGivenPorts([] { return std::vector<std::string>{"/dev/ttyVYRN7", "/dev/vyrn-gone"}; });
    source.addRoundHook([&](const PortRound&) { ++rounds; });

    EXPECT_EQ(source.knownPorts(), found({{"/dev/ttyVYRN7", true}, {"/dev/vyrn-gone", true}}));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rounds, 0);

    const std::vector<std::string> system = source.systemPorts()();
    const PortRound round = source.gather(system);
    EXPECT_EQ(round.number, 1u);
    EXPECT_EQ(round.ports, source.gather().ports);
    EXPECT_EQ(round.ports, found({{"/dev/ttyVYRN7", false}, {"/dev/vyrn-gone", true}, {"ttyS0", false}}));
    EXPECT_EQ(rounds, 2);
}
