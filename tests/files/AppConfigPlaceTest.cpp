// SPDX-License-Identifier: Apache-2.0
// Where appConfig.xml lives: beside a portable copy, in the user's configuration folder for
// an installed one. The facts that decide are given, so both copies run the same code.
#include "config/AppConfigRecord.h"
#include "files/AppConfigFile.h"
#include "files/AppConfigPlace.h"

#include "tests/common/TempFolder.h"

#include <cerrno>
#include <sys/stat.h>

#include <optional>

#include <gtest/gtest.h>

using vyrn::config::appConfigLanguage;
using vyrn::config::LoadAppConfig;
using vyrn::config::readAppConfigLanguage;
using vyrn::config::RadarConfig;
using vyrn::config::SaveAppConfig;
using vyrn::files::AppConfigDocument;
using vyrn::files::appConfigPathFor;
using vyrn::files::isInstallPrefixBin;
using vyrn::files::isInstalledCopy;
using vyrn::files::ProgramPlace;
using vyrn::files::UserFolders;
using vyrn::support::FILE_NOT_REGULAR;

namespace fs = std::filesystem;

namespace {

const std::string kFirstRunFile = "<?xml version=\"1.0\"?>\n<AppConfig />\n";

TEST(AppConfigPlace, PathFollowsTheKindOfCopy)
{
    struct Case
    {
        const char* what;
        ProgramPlace place;
        UserFolders user;
        fs::path expected;
    };
    const UserFolders xdg{"/home/ann/.cfg", "/home/ann"};
    const UserFolders noXdg{"", "/home/ann"};
    const Case cases[] = {
        {"portable", {"/opt/vyrn", true, false}, xdg, "/opt/vyrn/appConfig.xml"},
        {"folder not writable", {"/usr/bin", false, false}, xdg, "/home/ann/.cfg/vyrntool/appConfig.xml"},
        {"install prefix, writable (root)", {"/usr/bin", true, true}, xdg, "/home/ann/.cfg/vyrntool/appConfig.xml"},
        {"no XDG_CONFIG_HOME", {"/usr/bin", false, true}, noXdg, "/home/ann/.config/vyrntool/appConfig.xml"},
        {"relative XDG_CONFIG_HOME is ignored", {"/usr/bin", false, false}, {"cfg", "/home/ann"}, "/home/ann/.config/vyrntool/appConfig.xml"},
        {"portable ignores the user's folders", {"/home/ann/vyrn", true, false}, noXdg, "/home/ann/vyrn/appConfig.xml"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appConfigPathFor(c.place, c.user), c.expected) << c.what;
        EXPECT_EQ(isInstalledCopy(c.place), c.expected.parent_path().filename() == "vyrntool") << c.what;
    }
}

// First run of both copies: the same bytes, each in its own place, and nothing beside an
// installed program.
TEST(AppConfigPlace, FirstRunWritesTheSameFileInEitherPlace)
{
    TempFolder folder;
    const fs::path program = folder / "bin";
    fs::create_directories(program);
    const UserFolders user{(folder / "config").string(), (folder / "home").string()};
    std::optional<AppConfigDocument> settings;

    settings.emplace(appConfigPathFor({program, true, false}, user));
    EXPECT_EQ(readAll(program / "appConfig.xml"), kFirstRunFile);
    EXPECT_EQ(settings->path(), program / "appConfig.xml");
    fs::remove(program / "appConfig.xml");

    settings.emplace(appConfigPathFor({program, false, false}, user));
    const fs::path installed = folder / "config" / "vyrntool" / "appConfig.xml";
    EXPECT_EQ(settings->path(), installed);
    EXPECT_EQ(readAll(installed), kFirstRunFile);
    EXPECT_FALSE(fs::exists(program / "appConfig.xml"));
    struct stat info = {};
    ASSERT_EQ(::stat(installed.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A second run reads what the first left and writes nothing new.
    writeAll(installed, "<AppConfig Language=\"CHS\" />");
    settings.emplace(appConfigPathFor({program, false, false}, user));
    EXPECT_EQ(readAll(installed), "<AppConfig Language=\"CHS\" />");
    EXPECT_STREQ(settings->root().GetAttribute("Language"), "CHS");
}

// A file where a folder of the settings path should be (~/.config/vyrntool, or ~/.config
// itself) is found and named at start-up, for the window and vyrnctl to tell the user; the
// defaults are used and that file is left alone.
TEST(AppConfigPlace, AFileWhereTheSettingsFolderShouldBeIsNamed)
{
    TempFolder folder;
    const fs::path program = folder / "bin";
    fs::create_directories(program);
    const UserFolders user{(folder / "config").string(), (folder / "home").string()};
    std::optional<AppConfigDocument> settings;
    for (const fs::path& blocker : {folder / "config" / "vyrntool", folder / "config"}) {
        fs::create_directories(blocker.parent_path());
        writeAll(blocker, "not a folder");
        settings.emplace(appConfigPathFor({program, false, false}, user));
        EXPECT_EQ(settings->folderStatus().path, blocker);
        EXPECT_EQ(settings->folderStatus().status.error, ENOTDIR);
        RadarConfig config;
        LoadAppConfig(*settings, config);
        EXPECT_EQ(config.InactiveTime, 5);
        EXPECT_FALSE(SaveAppConfig(*settings, config));
        EXPECT_EQ(readAll(blocker), "not a folder");
        fs::remove_all(folder / "config");
    }
    settings.emplace(appConfigPathFor({program, false, false}, user));
    EXPECT_FALSE(settings->folderStatus().any());
    EXPECT_EQ(readAll(folder / "config" / "vyrntool" / "appConfig.xml"), kFirstRunFile);
}

// Whatever the path, opening makes the folders it lacks, only the last one private to the
// user (like ~/.config and ~/.config/vyrntool), and writes the first-run file there.
TEST(AppConfigPlace, OpeningMakesTheMissingFolder)
{
    TempFolder folder;
    const fs::path file = folder / "a" / "b" / "appConfig.xml";
    const AppConfigDocument settings(file);
    EXPECT_FALSE(settings.folderStatus().any());
    EXPECT_EQ(readAll(file), kFirstRunFile);
    struct stat info = {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder / "a").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// The station only reads the language: it makes no folder and writes no first-run file.
TEST(AppConfigPlace, LanguageIsReadWithoutOpeningTheDocument)
{
    TempFolder folder;
    writeAll(folder / "appConfig.xml", "<AppConfig Language=\"CHS\" InactiveTime=\"9\" />");
    EXPECT_EQ(readAppConfigLanguage(folder / "appConfig.xml"), "CHS");
    EXPECT_EQ(readAll(folder / "appConfig.xml"), "<AppConfig Language=\"CHS\" InactiveTime=\"9\" />");

    writeAll(folder / "plain.xml", "<AppConfig InactiveTime=\"9\" />");
    EXPECT_EQ(readAppConfigLanguage(folder / "plain.xml"), "");
    EXPECT_EQ(readAppConfigLanguage(folder / "missing" / "appConfig.xml"), "");
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// Two documents open at once (two windows' worth, or a test beside the program's own) keep
// their own path, contents and causes: a save through one never reaches the other.
TEST(AppConfigPlace, TwoDocumentsShareNothing)
{
    TempFolder folder;
    fs::create_directories(folder / "unreadable" / "appConfig.xml"); // a folder: never replaced
    writeAll(folder / "appConfig.xml", "<AppConfig Language=\"CHS\" InactiveTime=\"9\" />");
    AppConfigDocument mine(folder / "appConfig.xml");
    AppConfigDocument other(folder / "unreadable" / "appConfig.xml");

    EXPECT_TRUE(mine.readStatus().ok());
    EXPECT_EQ(other.readStatus().error, FILE_NOT_REGULAR);
    EXPECT_STREQ(appConfigLanguage(mine), "CHS");
    EXPECT_EQ(appConfigLanguage(other), nullptr);

    RadarConfig config;
    LoadAppConfig(mine, config);
    EXPECT_EQ(config.InactiveTime, 9);
    config.InactiveTime = 12;
    EXPECT_FALSE(SaveAppConfig(other, config));
    EXPECT_TRUE(SaveAppConfig(mine, config));
    EXPECT_TRUE(mine.writeStatus().ok());
    EXPECT_EQ(other.writeStatus().error, FILE_NOT_REGULAR);
    EXPECT_TRUE(fs::is_directory(folder / "unreadable" / "appConfig.xml"));

    RadarConfig otherConfig;
    LoadAppConfig(other, otherConfig);
    EXPECT_EQ(otherConfig.InactiveTime, 5) << "the defaults, not what the other document holds";
    LoadAppConfig(AppConfigDocument(folder / "appConfig.xml"), otherConfig);
    EXPECT_EQ(otherConfig.InactiveTime, 12);
}

TEST(AppConfigPlace, InstallPrefixBinIsKnownByTheDesktopEntryBesideIt)
{
    TempFolder folder;
    fs::create_directories(folder / "usr/bin");
    fs::create_directories(folder / "usr/share/applications");
    EXPECT_FALSE(isInstallPrefixBin(folder / "usr/bin"));
    writeAll(folder / "usr/share/applications/com.kelto.VyrnTool.desktop", "[Desktop Entry]\n");
    EXPECT_TRUE(isInstallPrefixBin(folder / "usr/bin"));
    // A build folder or a copied folder is not named bin, whatever lies around it.
    fs::create_directories(folder / "usr/tools");
    EXPECT_FALSE(isInstallPrefixBin(folder / "usr/tools"));
}

} // namespace
