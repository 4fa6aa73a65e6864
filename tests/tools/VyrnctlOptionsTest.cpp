// SPDX-License-Identifier: Apache-2.0
// vyrnctl's option table: the command line it reads, the --help it writes, and the manual
// page that has to name the same options.
#include "tools/vyrnctl/Options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using vyrn::ctl::Command;
using vyrn::ctl::OptionSpec;
using vyrn::ctl::Options;
using vyrn::ctl::optionTable;
using vyrn::ctl::parseOptions;
using vyrn::ctl::usageText;

namespace {

// The outcome of one parseOptions call. The error travels with the options so that a test can
// check a refusal's exact words, or print them when a command line that should have parsed did
// not. The first two tests feed literal command lines through parse(); the last two hold the help
// text and the manual page against optionTable().
struct Parsed
{
    std::optional<Options> options;
    std::string error;
};

Parsed parse(std::vector<const char*> args)
{
    // parseOptions gets its arguments as main does, with the program name first, so even an empty
    // list arrives as a count of 1. The array has no closing null pointer, unlike main's argv: the
    // count is its bound.
    args.insert(args.begin(), "vyrnctl");
    Parsed p;
    p.options = parseOptions(static_cast<int>(args.size()), args.data(), &p.error);
    return p;
}

TEST(VyrnctlOptions, BadCommandLinesGetTheirOwnReason)
{
#ifdef _WIN32
    // The same command line, --port with --ports-dir, fails for a different reason on each
    // platform: Windows refuses the option itself, elsewhere it is the missing --all that counts.
    const std::string portsDir = "--ports-dir names a folder of links to ports, which Windows has not: give --port COM3 or --all";
#else
    const std::string portsDir = "--ports-dir goes with --all";
#endif
    // The messages are compared whole, so rewording one means changing its row. Some rows fix an
    // order of checks: an unknown option before --help is still an error, and --port may stand
    // before the command but is judged against it. Numbers sit just outside their limits, such as
    // 4097 for a highest value of 4096. For calibrate, 4 seconds is refused by a narrower range of
    // its own, 5 to 120.
    const struct
    {
        std::vector<const char*> args;
        std::string error;
    } cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command: frobnicate"},
        {{"-x"}, "unknown command: -x"},
        {{"read", "apply"}, "unexpected argument: apply"},
        {{"read", "--frob", "--help"}, "unknown option: --frob"},
        {{"read", "--port"}, "--port needs a value"},
        {{"read", "--port", ""}, "--port needs a value"},
        {{"read", "--port", "x", "--baud", "12x"}, "not a speed in bit/s: 12x"},
        {{"read", "--port", "x", "--baud", "0"}, "not a speed in bit/s: 0"},
        {{"apply", "--all", "--expect", "4097"}, "not a number of modules (1 to 4096): 4097"},
        {{"monitor", "--port", "x", "--seconds", "86401"}, "not a number of seconds (1 to 86400): 86401"},
        {{"calibrate", "--port", "x", "--seconds", "4"}, "calibrate measures 5 to 120 s, not 4"},
        {{"export", "--verify"}, "--verify does not go with export"},
        {{"--port", "x", "ports"}, "--port does not go with ports"},
        {{"station", "--settings", "s", "--log", "l", "--all"}, "--all does not go with station"},
        {{"read", "--port", "x", "--port", "y"}, "this command takes one --port"},
        {{"apply", "--port", "x", "--ports-dir", "d"}, portsDir},
        {{"station", "--settings", "s"}, "station needs --settings FILE and --log FILE"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        // The expected message labels the row, since the arguments themselves are not printed.
        EXPECT_FALSE(p.options.has_value()) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
}

TEST(VyrnctlOptions, ValuesAreTakenAsGivenAndHelpOrVersionStandAlone)
{
    // A value may look like an option; only a word where an option stands is one.
    const Parsed port = parse({"read", "--port", "--help", "--baud", "115200", "--trace"});
    // Must be a fatal check: the lines below dereference the optional.
    ASSERT_TRUE(port.options) << port.error;
    EXPECT_EQ(port.options->command, Command::Read);
    EXPECT_EQ(port.options->port, "--help");
    EXPECT_EQ(port.options->baud, 115200);
    EXPECT_TRUE(port.options->trace);

    const Parsed station = parse({"station", "--settings", "s.xml", "--log", "l", "--baud", "9600", "--port", "a",
                                  "--port", "b", "--operator", "me", "--batch", "7"});
    ASSERT_TRUE(station.options) << station.error;
    // station collects repeated --port values in the order given, where read refuses a second one;
    // port then holds the first of them.
    EXPECT_EQ(station.options->ports, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(station.options->port, "a");
    EXPECT_EQ(station.options->baud, 9600);
    EXPECT_EQ(station.options->operatorName, "me");
    EXPECT_EQ(station.options->batch, "7");

    // Help ends the matter where it stands: the unknown option or command after it raises no
    // error. Put the other way round, --frob before --help, the same words are refused.
    for (const auto& args : {std::vector<const char*>{"read", "-h", "--frob"}, {"--help", "frobnicate"}})
        EXPECT_EQ(parse(args).options->command, Command::Help);
    EXPECT_EQ(parse({"apply", "--version", "--frob"}).options->command, Command::Version);
}

TEST(VyrnctlOptions, HelpListsEveryOptionInItsColumn)
{
    const std::string help = usageText();
    EXPECT_EQ(help.rfind("Usage: vyrnctl COMMAND [options]\n", 0), 0u);
    for (const OptionSpec& s : optionTable()) {
        // The left column as the help prints it: the name alone, or name and value joined by one
        // space, as in "--settings FILE".
        const std::string left = std::string(s.name) + (s.value.empty() ? "" : " " + std::string(s.value));
        // The line break and two spaces tie the match to the start of an option's line, and the
        // closing space to the end of its left column, so a longer name that begins alike does not
        // pass.
        EXPECT_NE(help.find("\n  " + left + " "), std::string::npos) << s.name;
    }
    // A name as wide as the column, and the lines that follow it.
    EXPECT_NE(help.find("\n  --settings FILE apply the values of an exported Setting.xml (appConfig.xml is not\n"
                        "                  used); every value is checked before any port is opened\n"
                        "  --all           every port there is;"),
              std::string::npos)
        << help;
}

// The options the manual page describes: NAME or NAME VALUE from each item of OPTIONS.
std::set<std::string> manualPageOptions()
{
    // If the page cannot be opened the loop does not run and the set stays empty, which shows up
    // as a mismatch with the table.
    std::ifstream in(VYRNCTL_MAN_PAGE);
    std::set<std::string> options;
    std::string line;
    bool inOptions = false;
    bool item = false;
    while (std::getline(in, line)) {
        // A section heading switches the state on or off, so items under other headings are not
        // taken for options.
        if (line.rfind(".SH", 0) == 0)
            inOptions = line == ".SH OPTIONS";
        else if (inOptions && item && (line.rfind(".B \\-\\-", 0) == 0 || line.rfind(".BI \\-\\-", 0) == 0)) {
            // Strips the macro and the roff marks: .BI \-\-settings " FILE" becomes --settings
            // FILE. The loop needs no step, because each pass erases the backslash it found.
            // Reading by words then drops the extra spaces left by the quotes.
            std::string text = line.substr(line.find(' ') + 1);
            for (std::size_t at; (at = text.find('\\')) != std::string::npos;)
                text.erase(at, 1);
            std::erase(text, '"');
            std::istringstream words(text);
            std::string name, value;
            words >> name >> value;
            if (!value.empty())
                name.append(" ").append(value);
            options.insert(name);
        }
        // Set last, so that the next pass knows whether the line before it was .TP. Only the line
        // right after .TP names an item; bold option names within the descriptions are passed
        // over.
        item = line == ".TP";
    }
    return options;
}

TEST(VyrnctlOptions, TheManualPageNamesTheOptionsOfTheTable)
{
    std::set<std::string> table;
    for (const OptionSpec& s : optionTable())
        table.insert(std::string(s.name) + (s.value.empty() ? "" : " " + std::string(s.value)));
    // Comparing sets works both ways: an option missing from the page fails, and so does one the
    // page still names after it left the table. Order does not matter.
    EXPECT_EQ(manualPageOptions(), table);
}

} // namespace
