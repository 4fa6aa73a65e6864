// SPDX-License-Identifier: Apache-2.0
// vyrnctl with files that cannot be read or must not be replaced: status 9 and the cause,
// the file left as it was, and nothing sent to a module with values nobody chose.
#include "tests/common/ExpectedFiles.h"
#include "tests/common/TempFolder.h"
#include "tests/support/AsNobody.h"
#include "tests/tools/Process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr int kFileNotWritten = 9;
const std::string kKept = "<AppConfig Language=\"CHS\" InactiveTime=\"42\"/>";

ProcessResult vyrnctl(std::vector<std::string> args)
{
    args.insert(args.begin(), VYRNCTL_PATH);
    return runProcess(args);
}

// vyrnctl run as an ordinary user (see runAsNobody), from a copy in `folder`, in `folder`.
ProcessResult vyrnctlAsNobody(const TempFolder& folder, std::vector<std::string> args)
{
    args.insert(args.begin(), (folder / "bin" / "vyrnctl").string());
    const fs::path outPath = folder / "stdout", errPath = folder / "stderr";
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    ProcessResult result;
    result.exitCode = runAsNobody([&] {
        if (::chdir(folder.path.c_str()) != 0)
            return 126;
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        return 127;
    });
    ::close(out);
    ::close(err);
    result.out = readAll(outPath);
    result.err = readAll(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

TEST(VyrnctlFiles, ConfigurationThatIsNotAFileEndsApplyAndExportBeforeAnythingElse)
{
    TempFolder folder;
    const fs::path config = folder / "appConfig.xml", out = folder / "Setting.xml";
    fs::create_directory(config);
    const ProcessResult exported = vyrnctl({"export", "--config", config.string(), "--out", out.string()});
    EXPECT_EQ(exported.exitCode, kFileNotWritten) << exported.err;
    EXPECT_NE(exported.err.find("vyrnctl: cannot read " + config.string() + ": not a regular file"), std::string::npos)
        << exported.err;
    EXPECT_FALSE(fs::exists(out));

    // The file is looked at before the port: no module gets the defaults instead.
    const ProcessResult applied = vyrnctl({"apply", "--port", (folder / "no-such-port").string(), "--config",
                                           config.string()});
    EXPECT_EQ(applied.exitCode, kFileNotWritten) << applied.err;
    EXPECT_TRUE(fs::is_directory(config));
}

// A file where the settings folder should be (~/.config/vyrntool): vyrnctl names it and
// goes on with the defaults, as the window does; the file is left alone.
TEST(VyrnctlFiles, AFileWhereTheSettingsFolderShouldBeIsNamed)
{
    TempFolder folder;
    const fs::path blocker = folder / "vyrntool", config = blocker / "appConfig.xml";
    writeAll(blocker, "mine");
    const ProcessResult exported =
        vyrnctl({"export", "--config", config.string(), "--out", (folder / "Setting.xml").string()});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(exported.err.find("vyrnctl: " + blocker.string() + " is a file, not a folder, so " + config.string()
                                + " can neither be read nor saved; going on with the defaults\n"),
              std::string::npos)
        << exported.err;
    EXPECT_EQ(readAll(folder / "Setting.xml"), kDefaultSettingXml);
    EXPECT_EQ(readAll(blocker), "mine");
}

// --config naming a folder that is not there yet: the command makes it, as the program's
// own settings folder is made, and the settings are kept there from then on.
TEST(VyrnctlFiles, ConfigInAMissingFolderIsMadeThere)
{
    TempFolder folder;
    const fs::path config = folder / "new" / "appConfig.xml";
    const ProcessResult r = vyrnctl({"export", "--config", config.string(), "--out", (folder / "Setting.xml").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readAll(config), "<?xml version=\"1.0\"?>\n<AppConfig />\n");
}

TEST(VyrnctlFiles, ExportRefusesToReplaceADeviceNode)
{
    TempFolder folder;
    const fs::path node = folder / "null";
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    fs::create_symlink(node, folder / "link");
    for (const fs::path& target : {node, folder / "link"}) {
        const ProcessResult r = vyrnctl({"export", "--config", (folder / "appConfig.xml").string(), "--out",
                                         target.string()});
        EXPECT_EQ(r.exitCode, kFileNotWritten) << r.err;
        EXPECT_EQ(r.err, "vyrnctl: cannot write " + target.string() + ": not a regular file\n") << "said once";
        EXPECT_TRUE(fs::is_character_file(node));
    }
}

TEST(VyrnctlFiles, UnreadableConfigurationAndProtectedOutputAreLeftAsTheyWere)
{
    TempFolder folder;
    ASSERT_TRUE(nobodyCanReach(folder.path)) << folder.path << ": set TMPDIR to a folder every user may enter";
    fs::create_directory(folder / "bin");
    copyForNobody(VYRNCTL_PATH, folder / "bin");
    giveToNobody(folder.path.c_str());
    const fs::path config = folder / "appConfig.xml", out = folder / "Setting.xml";
    writeAll(config, kKept);
    giveToNobody(config.c_str());
    ::chmod(config.c_str(), 0000);
    const ProcessResult unreadable = vyrnctlAsNobody(folder, {"export", "--config", config.string(), "--out", out.string()});
    EXPECT_EQ(unreadable.exitCode, kFileNotWritten) << unreadable.err;
    EXPECT_NE(unreadable.err.find("cannot read " + config.string() + ": Permission denied"), std::string::npos)
        << unreadable.err;
    EXPECT_FALSE(fs::exists(out));

    ::chmod(config.c_str(), 0644);
    writeAll(out, "kept");
    giveToNobody(out.c_str());
    ::chmod(out.c_str(), 0444);
    const ProcessResult protectedOut = vyrnctlAsNobody(folder, {"export", "--config", config.string(), "--out", out.string()});
    EXPECT_EQ(protectedOut.exitCode, kFileNotWritten) << protectedOut.err;
    EXPECT_NE(protectedOut.err.find("cannot write " + out.string() + ": Permission denied"), std::string::npos)
        << protectedOut.err;
    EXPECT_EQ(readAll(config), kKept);
    EXPECT_EQ(readAll(out), "kept");

    ::chmod(out.c_str(), 0644); // writable again: the export goes through
    const ProcessResult written = vyrnctlAsNobody(folder, {"export", "--config", config.string(), "--out", out.string()});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_NE(readAll(out).find("INACTIVE_FRAME_NUM=\"140\""), std::string::npos) << readAll(out);
}

} // namespace
