// SPDX-License-Identifier: Apache-2.0
// The window program's log: where it lives, its rotation, and standard error taken in.
#include "support/LogFile.h"
#include "tests/common/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>

namespace fs = std::filesystem;
using vyrn::support::logFolder;
using vyrn::support::RotatingLog;
using vyrn::support::StandardErrorToLog;

namespace {

std::vector<std::string> linesOf(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each line after its UTC time to the millisecond.
std::string textOf(const std::string& line)
{
    static const std::regex stamped(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (.*)$)");
    std::smatch match;
    return std::regex_match(line, match, stamped) ? match[1].str() : "(no time: " + line + ")";
}

TEST(LogFile, RotatesAtItsBoundKeepingTheNewestOldFiles)
{
    TempFolder folder;
    const fs::path logs = folder / "state" / "logs"; // made by the first line
    // A stamp and a space (25 bytes), eight letters and a line end: 34 bytes a line, three a file.
    RotatingLog log(logs, "tool", 110, 2);
    for (const char* line : {"line-001", "line-002", "line-003", "line-004", "line-005", "line-006", "line-007",
                             "line-008", "line-009", "line-010"})
        log.write(line);
    const auto texts = [&](const char* name) {
        std::vector<std::string> found;
        for (const std::string& line : linesOf(logs / name))
            found.push_back(textOf(line));
        return found;
    };
    EXPECT_EQ(texts("tool.log"), (std::vector<std::string>{"line-010"}));
    EXPECT_EQ(texts("tool.log.1"), (std::vector<std::string>{"line-007", "line-008", "line-009"}));
    EXPECT_EQ(texts("tool.log.2"), (std::vector<std::string>{"line-004", "line-005", "line-006"}));
    EXPECT_FALSE(fs::exists(logs / "tool.log.3")) << "two old files kept";

    // A second copy of the program appends, and rotates the file the first still holds open;
    // the first then writes on into the new file.
    RotatingLog again(logs, "tool", 110, 2);
    again.write("line-011");
    again.write("line-012");
    again.write("line-013");
    EXPECT_EQ(texts("tool.log"), (std::vector<std::string>{"line-013"}));
    EXPECT_EQ(texts("tool.log.1"), (std::vector<std::string>{"line-010", "line-011", "line-012"}));
    log.write("line-014");
    EXPECT_EQ(texts("tool.log"), (std::vector<std::string>{"line-013", "line-014"}));
}

TEST(LogFile, StandardErrorGoesToTheLogLineByLine)
{
    TempFolder folder;
    auto log = std::make_shared<RotatingLog>(folder.path, "tool");
    {
        const StandardErrorToLog taken(log);
        std::fprintf(stderr, "first line\nsecond ");
        std::fflush(stderr);
        std::fputs("line\r\nno line end", stderr);
        // A program about to stop at once runs no destructor: the log has it all before.
        vyrn::support::finishStandardErrorLog();
        std::vector<std::string> texts;
        for (const std::string& line : linesOf(log->path()))
            texts.push_back(textOf(line));
        EXPECT_EQ(texts, (std::vector<std::string>{"first line", "second line", "no line end"}));
    }
    std::fputs("after: standard error is back\n", stderr);
    EXPECT_EQ(linesOf(log->path()).size(), 3u);
}

TEST(LogFile, FolderOfTheSystem)
{
#ifdef _WIN32
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(logFolder("tool"), fs::path(local) / "tool" / "logs");
#else
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string kept = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", "/srv/state", 1);
    EXPECT_EQ(logFolder("tool"), fs::path("/srv/state/tool/logs"));
    ::setenv("XDG_STATE_HOME", "relative/state", 1); // not absolute: ignored
    EXPECT_EQ(logFolder("tool"), fs::path(home) / ".local/state/tool/logs");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(logFolder("tool"), fs::path(home) / ".local/state/tool/logs");
    if (saved)
        ::setenv("XDG_STATE_HOME", kept.c_str(), 1);
#endif
}

} // namespace
