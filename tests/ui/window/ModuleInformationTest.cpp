// SPDX-License-Identifier: Apache-2.0
// The main window's menu bar, driven by keyboard, and the module information dialog it
// opens, against the simulator on a real pseudo-terminal.
#include "device/Protocol.h"
#include "files/AppConfigFile.h"
#include "support/SafeFile.h"
#include "tools/vyrnsim/ModuleModel.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "ui/language/InterfaceTexts.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/AboutDialog.h"
#include "ui/window/ModuleInfoDialog.h"
#include "ui/window/WindowTexts.h"
#include "tests/ui/window/WindowWithModule.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using vyrn::sim::kSimulatedFirmwareVersion;
using vyrn::sim::kSimulatedSerialNumber;
using vyrn::support::readRegularFile;
using vyrn::ui::InterfaceTexts;
using vyrn::ui::ModuleInfoDialog;
using vyrn::ui::moduleInfoRows;
using vyrn::ui::ModuleInfoRow;

namespace {

// Drives the main window's menus with key events and checks the module information dialog through
// its widgets; one test calls moduleInfoRows() directly and needs no window. The fixture adds to
// WindowWithModule: choose() walks one menu, while shownRows() and logLines() turn the dialog's
// form and log into plain values that can be compared. A window test calls open() or
// openConnected() first, and opens the dialog before it reads rows or log lines, because those
// helpers use the dialog's pointer unchecked.
class MenuWindowTest : public WindowWithModule
{
protected:
    QMenuBar* menuBar() const { return window->findChild<QMenuBar*>(QStringLiteral("mainMenuBar")); }

    // Alt and the menu's mnemonic, then the item's, as a user types them.
    void choose(Qt::Key menu, Qt::Key item)
    {
        QMenuBar* bar = menuBar();
        QTest::keyClick(window.get(), menu, Qt::AltModifier);
        QMenu* opened = nullptr;
        // Each poll writes opened again, so after the wait it holds the visible menu that gets the
        // item's key.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return opened && opened->isVisible();
        },
                                    kLong));
        // Any QMenu would pass the cast above; the parent shows that this one dropped from the
        // bar.
        EXPECT_EQ(opened->parentWidget(), bar);
        QTest::keyClick(opened, item);
        // The next choose() looks for the active popup, so this menu has to be gone or it would be
        // taken for the new one.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, kLong));
    }

    ModuleInfoDialog* information() const { return window->moduleInformation(); }

    std::vector<std::pair<QString, QString>> shownRows() const
    {
        std::vector<std::pair<QString, QString>> rows;
        auto* form = information()->findChild<QFormLayout*>();
        // Rows are read top to bottom, so comparing the result also checks their order. Each row
        // needs a QLabel in both columns, and a form without rows gives an empty vector.
        for (int r = 0; r < form->rowCount(); ++r) {
            auto* label = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget());
            auto* value = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::FieldRole)->widget());
            rows.emplace_back(label->text(), value->text());
        }
        return rows;
    }

    QStringList logLines() const
    {
        // Splitting an empty text would give one empty string; skipping empty parts makes an empty
        // log an empty list, so size() counts frames.
        return information()->findChild<QPlainTextEdit*>(QStringLiteral("frameLog"))->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

} // namespace

TEST(ModuleInformationRows, ARowOnlyForWhatTheModuleSent)
{
    using Rows = std::vector<std::pair<QString, QString>>;
    const auto texts = [](const RadarModuleIdentity& identity) {
        Rows rows;
        for (const ModuleInfoRow& row : moduleInfoRows(identity))
            rows.emplace_back(row.label, row.value);
        return rows;
    };
    // The initializer's order is protocol version, firmware version, serial number. Without a
    // serial number its row is left out, not shown blank.
    EXPECT_EQ(texts({1, 0x00010203, std::nullopt}),
              (Rows{{"Firmware version", "0x00010203"}, {"Protocol version", "1"}}));
    // Firmware is shown as eight hexadecimal digits but the serial number in decimal: 305419896 is
    // 0x12345678.
    EXPECT_EQ(texts({3, 0xA1B2C3D4, 305419896u}),
              (Rows{{"Firmware version", "0xA1B2C3D4"}, {"Serial number", "305419896"}, {"Protocol version", "3"}}));

    // What a version-4 module adds is shown, and only from version 4.
    RadarModuleIdentity v4{4, 0x00020001, 7u};
    v4.hardwareId = 0x4D31;
    v4.runningSlot = 1;
    v4.slotState = 1;
    v4.slotCapacity = 262144;
    EXPECT_EQ(texts(v4), (Rows{{"Firmware version", "0x00020001"},
                               {"Serial number", "7"},
                               {"Protocol version", "4"},
                               {"Hardware id", "0x4D31"},
                               {"Running slot", "1"},
                               {"Slot state", "trial (not confirmed yet)"},
                               {"Slot capacity", "262144 bytes"}}));
    // The copy keeps every version-4 value, so the drop from seven rows to three comes from the
    // version number alone.
    RadarModuleIdentity older = v4;
    older.protocolVersion = 3;
    EXPECT_EQ(texts(older).size(), 3u);
}

TEST_F(MenuWindowTest, TheMenusWorkFromTheKeyboardAndLeaveTheControlsBelowThem)
{
    open();
    QMenuBar* bar = menuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[0]->text(), "&File");
    EXPECT_EQ(bar->actions()[1]->text(), "&Module");
    EXPECT_EQ(bar->actions()[2]->text(), "&Help");
    // The bar is above the client area: no control lies under it.
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // QRect::bottom() is the last row inside the bar: for a bar at 0 with height 22 it is 21,
        // and a control at 22 passes. Hidden children and child dialogs have no place in the
        // layout, so they are passed over.
        if (control != bar && control->isVisible() && !control->isWindow()) {
            EXPECT_GT(control->geometry().top(), bar->geometry().bottom()) << control->objectName().toStdString();
        }
    }

    choose(Qt::Key_M, Qt::Key_C); // Module → Connect
    ASSERT_TRUE(messages.empty()) << messages[0].detail.toStdString();
    EXPECT_EQ(button(IDC_CONNECT)->text(), "Disconn.");

    choose(Qt::Key_F, Qt::Key_E); // File → Export…
    std::string written;
    // The export goes to the path that open() set, so no file has to be chosen.
    EXPECT_TRUE(readRegularFile(folder / "Setting.xml", written).ok());

    choose(Qt::Key_M, Qt::Key_I); // Module → Module information…
    ASSERT_NE(information(), nullptr);
    EXPECT_TRUE(information()->isVisible());

    choose(Qt::Key_M, Qt::Key_D); // the item now reads Disconnect
    EXPECT_EQ(button(IDC_CONNECT)->text(), "Connect");

    // Help → About lists what the program is built from; Escape closes it.
    QString aboutTitle;
    // Queued before choose() because the dialog is modal and its title is checked as soon as
    // choose() returns. The callback therefore has to run from an event loop that turns during
    // choose(), wait there for the dialog and close it.
    QTimer::singleShot(0, window.get(), [&] {
        ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<vyrn::ui::AboutDialog*>(QApplication::activeModalWidget()); },
                                    kLong));
        QWidget* about = QApplication::activeModalWidget();
        aboutTitle = about->windowTitle();
        QTest::keyClick(about, Qt::Key_Escape);
    });
    choose(Qt::Key_H, Qt::Key_A);
    EXPECT_FALSE(aboutTitle.isEmpty());

    // A window's shortcut is matched only while that window is active, so the dialog is closed and
    // activation awaited before Ctrl+Q.
    information()->close();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier); // File → Quit without the menu
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MenuWindowTest, InformationReadsAgainAndShowsAndSavesEveryFrame)
{
    openConnected();
    window->OpenModuleInformation();
    ModuleInfoDialog* info = information();
    ASSERT_NE(info, nullptr);
    using Rows = std::vector<std::pair<QString, QString>>;
    // The dialog puts the port first and a colon after each label; the remaining rows are those of
    // moduleInfoRows() for a version-4 module.
    const Rows expected{{"Port:", QString::fromStdString(simulator->devicePath())},
                        {"Firmware version:", QStringLiteral("0x%1").arg(kSimulatedFirmwareVersion, 8, 16, QLatin1Char('0'))},
                        {"Serial number:", QString::number(kSimulatedSerialNumber)},
                        {"Protocol version:", "4"},
                        {"Hardware id:", "0x4D31"},
                        {"Running slot:", "0"},
                        {"Slot state:", "confirmed"},
                        {"Slot capacity:", "262144 bytes"}};
    EXPECT_EQ(shownRows(), expected);

    // Connect's own exchanges are there: IDENTIFY, then the read of what the module holds.
    const QStringList atOpen = logLines();
    ASSERT_GE(atOpen.size(), 2);
    // A UTC time to the microsecond, then > for a frame sent or < for one received, then the bytes
    // as pairs of upper-case hexadecimal digits.
    const QRegularExpression line(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z [<>]( [0-9A-F]{2})+$)"));
    for (const QString& l : atOpen)
        EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
    EXPECT_TRUE(atOpen[0].contains(QStringLiteral(" > 5A A5 00 ")));
    EXPECT_TRUE(atOpen[1].contains(QStringLiteral(" < 5A A5 80 ")));

    QSignalSpy shown(info, &ModuleInfoDialog::logShown);
    QTest::mouseClick(info->findChild<QPushButton*>(QStringLiteral("readAgain")), Qt::LeftButton);
    // One IDENTIFY came from connecting and one from this click. The count is checked without a
    // wait, so the exchange has to finish inside the click.
    EXPECT_EQ(simulator->requestsReceived(vyrn::device::protocol::CMD_IDENTIFY), 2);
    EXPECT_EQ(shownRows(), expected);
    EXPECT_TRUE(info->statusText().startsWith("Read at ")) << info->statusText().toStdString();
    // wait() sees only signals emitted after it starts, so the log has to be brought up to date
    // from the event loop, not within the click.
    ASSERT_TRUE(shown.wait(kLong));
    const QStringList afterRead = logLines();
    // Reading again adds exactly two lines, the request and its reply.
    ASSERT_EQ(afterRead.size(), atOpen.size() + 2);
    EXPECT_EQ(afterRead.mid(0, atOpen.size()), atOpen); // appended, nothing shown twice

    // Save…: what is on screen, one line per frame.
    info->setSaveChooser([&](QWidget*, const std::filesystem::path& suggested) {
        EXPECT_EQ(suggested.extension(), ".txt");
        return folder / "frames.txt";
    });
    QTest::mouseClick(info->findChild<QPushButton*>(QStringLiteral("saveFrameLog")), Qt::LeftButton);
    std::string saved;
    ASSERT_TRUE(readRegularFile(folder / "frames.txt", saved).ok());
    // Every line ends in a newline, the last one too, which join() alone would not add.
    EXPECT_EQ(QString::fromStdString(saved), afterRead.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_TRUE(info->statusText().contains("frames.txt")) << info->statusText().toStdString();

    // Saving does not create a missing folder: it returns false and the status line tells why.
    EXPECT_FALSE(info->saveLog(folder / "no such folder" / "frames.txt"));
    EXPECT_TRUE(info->statusText().startsWith("The frame log could not be saved to ")) << info->statusText().toStdString();
}

TEST_F(MenuWindowTest, AfterTheModuleIsGoneTheLogStaysAndReadAgainIsOff)
{
    openConnected();
    window->OpenModuleInformation();
    ModuleInfoDialog* info = information();
    const QStringList before = logLines();
    ASSERT_FALSE(before.isEmpty());
    // The same button disconnects once a module is connected; the dialog stays open through it.
    QTest::mouseClick(button(IDC_CONNECT), Qt::LeftButton);
    EXPECT_TRUE(shownRows().empty());
    EXPECT_FALSE(info->findChild<QPushButton*>(QStringLiteral("readAgain"))->isEnabled());
    EXPECT_TRUE(info->statusText().startsWith("No module is connected.")) << info->statusText().toStdString();
    EXPECT_EQ(logLines(), before);
}

TEST_F(MenuWindowTest, TheMenusSpeakChinese)
{
    // Installed before open(), because the menu titles are expected in Chinese as soon as the
    // window exists.
    InterfaceTexts texts;
    ASSERT_EQ(texts.install("CHS"), "zh-cn");
    open();
    EXPECT_EQ(menuBar()->actions()[0]->text(), "文件(&F)");
    EXPECT_EQ(menuBar()->actions()[1]->text(), "模块(&M)");
    window->OpenModuleInformation();
    EXPECT_EQ(information()->windowTitle(), "模块信息");
    // The window goes before English is put back for later tests, so none of its widgets lives
    // through the change.
    window.reset();
    texts.install("eng");
}
