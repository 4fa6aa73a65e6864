// SPDX-License-Identifier: Apache-2.0
// Export in an installed copy asks where to save, starting in the last folder used; a
// cancelled choice writes nothing. A portable copy writes its fixed path without asking.
#include "files/AppConfigFile.h"
#include "tests/common/ExpectedFiles.h"
#include "tests/common/TempFolder.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/WindowTexts.h"

#include <QPushButton>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

using vyrn::files::AppConfigDocument;

namespace fs = std::filesystem;

namespace {

class ExportChooserTest : public ::testing::Test
{
protected:
    TempFolder folder;
    std::vector<fs::path> suggestions;
    std::vector<fs::path> answers; // what the "user" picks, in turn; empty: Cancel
    std::vector<CKeltoVyrnToolDlg::Message> messages;
    std::optional<AppConfigDocument> settings; // outlives the window, which stores into it
    std::unique_ptr<CKeltoVyrnToolDlg> window;

    void SetUp() override
    {
        settings.emplace(folder / "appConfig.xml");
        window = std::make_unique<CKeltoVyrnToolDlg>(*settings);
        window->setMessagePresenter([this](QWidget*, const CKeltoVyrnToolDlg::Message& m) { messages.push_back(m); });
        window->show();
    }
    void useChooser(const fs::path& start)
    {
        window->setExportChooser(
            [this](QWidget* owner, const fs::path& suggested) {
                EXPECT_EQ(owner, window.get());
                suggestions.push_back(suggested);
                fs::path answer = answers.front();
                answers.erase(answers.begin());
                return answer;
            },
            start);
    }
    void clickExport() { QTest::mouseClick(window->findChild<QPushButton*>(QString::number(IDC_EXPORT)), Qt::LeftButton); }
};

TEST_F(ExportChooserTest, AsksStartingInTheLastFolderAndCancelWritesNothing)
{
    fs::create_directories(folder / "home" / "out");
    useChooser(folder / "home");
    answers = {{}, folder / "home" / "out" / "mine.xml", {}};

    clickExport(); // cancelled
    clickExport(); // saved under another name, in another folder
    clickExport(); // starts where the last one went; cancelled again

    ASSERT_EQ(suggestions.size(), 3u);
    EXPECT_EQ(suggestions[0], folder / "home" / "Setting.xml");
    EXPECT_EQ(suggestions[1], folder / "home" / "Setting.xml");
    EXPECT_EQ(suggestions[2], folder / "home" / "out" / "Setting.xml");
    EXPECT_EQ(readAll(folder / "home" / "out" / "mine.xml"), kDefaultSettingXml);
    EXPECT_FALSE(fs::exists(folder / "home" / "Setting.xml"));
    EXPECT_FALSE(fs::exists(folder / "home" / "out" / "Setting.xml"));
    // The one that was written is named: the user chose the place, and sees where it went.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(messages[0].text, "Export Succeeded");
    EXPECT_EQ(messages[0].detail, QString::fromStdString((folder / "home" / "out" / "mine.xml").string()));
}

TEST_F(ExportChooserTest, AChosenPlaceThatCannotBeWrittenIsReported)
{
    useChooser(folder.path);
    answers = {folder / "no-such-folder" / "Setting.xml"};
    clickExport();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(messages[0].detail, QString::fromStdString("Cannot write " + (folder / "no-such-folder" / "Setting.xml").string()
                                                         + ": No such file or directory"));
}

TEST_F(ExportChooserTest, PortableCopyWritesItsPathWithoutAsking)
{
    useChooser(folder.path);
    window->setExportPath(folder / "Setting.xml"); // what a portable copy sets: no chooser
    clickExport();
    EXPECT_TRUE(suggestions.empty());
    EXPECT_EQ(readAll(folder / "Setting.xml"), kDefaultSettingXml);
    // It says where it wrote, as when a file was chosen.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Export Succeeded");
    EXPECT_EQ(messages[0].detail, QString::fromStdString((folder / "Setting.xml").string()));
}

} // namespace
