// SPDX-License-Identifier: Apache-2.0
// An installed copy whose settings folder is a file: at start-up a message box of its own
// (owned by no window) names the path and the cause, in the interface language; the window
// then runs with the defaults.
#include "app/KeltoVyrnToolApp.h"
#include "config/AppConfigRecord.h"
#include "files/AppConfigFile.h"
#include "files/AppConfigPlace.h"
#include "tests/common/TempFolder.h"
#include "ui/language/InterfaceTexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using vyrn::config::LoadAppConfig;
using vyrn::config::RadarConfig;
using vyrn::files::AppConfigDocument;
using vyrn::files::appConfigPathFor;
using vyrn::ui::InterfaceTexts;

namespace fs = std::filesystem;

namespace {

// Runs the start-up notice and reads the box it opens, closing it as the user would.
struct ShownBox
{
    bool shown = false;
    QWidget* owner = nullptr;
    QString title, text;
};

ShownBox runNotice(const AppConfigDocument& settings)
{
    ShownBox seen;
    QTimer look; // gone with this call, whether or not a box came
    look.setSingleShot(true);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = {true, box->parentWidget(), box->windowTitle(), box->text()};
        QTest::keyClick(box, Qt::Key_Return);
    });
    look.start(0);
    CKeltoVyrnToolApp::ShowSettingsFolderProblem(settings);
    return seen;
}

TEST(SettingsFolder, AFileInItsPlaceIsToldAtStartUpInBothLanguages)
{
    TempFolder folder;
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "config");
    writeAll(folder / "config" / "vyrntool", "");
    const std::string blocker = (folder / "config" / "vyrntool").string();
    const AppConfigDocument settings(
        appConfigPathFor({folder / "bin", false, false}, {(folder / "config").string(), (folder / "home").string()}));

    const ShownBox english = runNotice(settings);
    ASSERT_TRUE(english.shown);
    EXPECT_EQ(english.owner, nullptr);
    EXPECT_EQ(english.title, "VyrnM1 Configuration Tool");
    EXPECT_EQ(english.text.toStdString(),
              blocker + " is a file, not a folder, so the application file " + blocker
                  + "/appConfig.xml can neither be read nor saved. The tool runs with its defaults; "
                    "move that file away so that your configuration is kept.");

    InterfaceTexts texts;
    ASSERT_EQ(texts.install("CHS"), "zh-cn");
    const ShownBox chinese = runNotice(settings);
    ASSERT_TRUE(chinese.shown);
    EXPECT_EQ(chinese.title, "VyrnM1配置工具");
    EXPECT_TRUE(chinese.text.startsWith(QString::fromStdString(blocker) + " 是一个文件而不是文件夹"))
        << chinese.text.toStdString();
    texts.install("eng");

    RadarConfig config;
    LoadAppConfig(settings, config);
    EXPECT_EQ(config.InactiveTime, 5); // the defaults
    EXPECT_EQ(readAll(blocker), "");
}

TEST(SettingsFolder, NothingIsShownWhenTheFolderIsThere)
{
    TempFolder folder;
    fs::create_directories(folder / "bin");
    const AppConfigDocument settings(
        appConfigPathFor({folder / "bin", false, false}, {(folder / "config").string(), (folder / "home").string()}));
    EXPECT_FALSE(runNotice(settings).shown);
}

} // namespace
