// SPDX-License-Identifier: Apache-2.0
// Every window through the accessibility interface, in process: each control a screen
// reader can reach has a name, names that read alike tell their controls apart, and what
// pops up by itself is announced.
#include "files/AppConfigFile.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "ui/balloon/BalloonWnd.h"
#include "ui/digitaledit/DigitalEdit.h"
#include "ui/live/CalibrationDialog.h"
#include "ui/live/LiveView.h"
#include "ui/live/LiveWindow.h"
#include "ui/station/StationWindow.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/ModuleInfoDialog.h"
#include "ui/window/WindowTexts.h"
#include "tests/ui/window/WindowWithModule.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

using vyrn::config::CalibrationProposal;
using vyrn::ops::FieldCheck;
using vyrn::ui::CalibrationDialog;
using vyrn::ui::CalibrationIntroDialog;
using vyrn::ui::StationWindow;

namespace {

// What a screen reader's user operates: these need a name of their own.
bool operable(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::ProgressBar:
    case QAccessible::Chart:
        return true;
    default:
        return false;
    }
}

// Walks the tree under `root`, visible nodes only; each operable node without a name, and
// each name that more than one button carries.
void walk(QAccessibleInterface* node, const QString& path, std::vector<QString>& unnamed,
          std::map<QString, int>& buttonNames)
{
    if (!node || node->state().invisible)
        return;
    const QString name = node->text(QAccessible::Name).trimmed();
    const QString here = path + QLatin1Char('/') + QString::number(node->role(), 16) + QLatin1Char(':')
                         + (node->object() ? node->object()->objectName() : QString());
    if (operable(node->role()) && name.isEmpty())
        unnamed.push_back(here);
    if (node->role() == QAccessible::PushButton && !name.isEmpty())
        ++buttonNames[name];
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), here, unnamed, buttonNames);
}

void expectEveryControlNamed(QWidget* window)
{
    std::vector<QString> unnamed;
    std::map<QString, int> buttonNames;
    walk(QAccessible::queryAccessibleInterface(window), window->objectName(), unnamed, buttonNames);
    for (const QString& u : unnamed)
        ADD_FAILURE() << "no name: " << u.toStdString();
    for (const auto& [name, count] : buttonNames)
        EXPECT_EQ(count, 1) << "buttons that read alike: " << name.toStdString();
}

class AccessibilityTest : public WindowWithModule
{
};

} // namespace

TEST_F(AccessibilityTest, EveryWindowNamesEachControlAndTellsAlikeButtonsApart)
{
    openConnected();
    expectEveryControlNamed(window.get());

    window->OpenModuleInformation();
    expectEveryControlNamed(window->moduleInformation());

    window->OpenLiveWindow();
    ASSERT_NE(window->liveWindow(), nullptr);
    expectEveryControlNamed(window->liveWindow());

    window->OpenStationWindow();
    auto* station = window->findChild<StationWindow*>();
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(station));
    expectEveryControlNamed(station);
    // Each Browse says what it browses for.
    std::set<QString> browse;
    for (const char* name : {"stationSettingsBrowse", "stationPortsDirBrowse", "stationLogBrowse"}) {
        auto* button = station->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        browse.insert(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name));
    }
    EXPECT_EQ(browse, (std::set<QString>{"Browse for the settings file", "Browse for the folder of ports",
                                         "Browse for the station log"}));

    CalibrationIntroDialog intro(5, window.get());
    intro.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&intro));
    expectEveryControlNamed(&intro);
    CalibrationDialog proposal(CalibrationProposal{}, 17, FieldCheck{}, 0.75, window.get());
    proposal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&proposal));
    expectEveryControlNamed(&proposal);
}

// The balloon does not take the focus: a screen reader hears it as an alert that shows
// (counted here: the offscreen platform has no bridge to deliver the events to), with the
// balloon's title as its name and its text as its description.
TEST_F(AccessibilityTest, TheBalloonIsAnnouncedWithItsTitleAndText)
{
    openConnected();
    CDigitalEdit* delay = nullptr;
    for (auto* box : window->findChildren<CDigitalEdit*>())
        if (box->property("controlId").toInt() == IDC_DELAY)
            delay = box;
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->balloon().announcements(), 0);
    QTest::mouseClick(delay, Qt::LeftButton);
    QTest::keyClick(delay, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(delay, "99");
    QTest::keyClick(delay, Qt::Key_Tab); // beyond the bound: leaving the box says so in its balloon
    QWidget* balloon = delay->balloon().window();
    ASSERT_TRUE(balloon && balloon->isVisible());
    EXPECT_EQ(delay->balloon().announcements(), 1);
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(balloon);
    EXPECT_EQ(told->role(), QAccessible::AlertMessage);
    EXPECT_EQ(told->text(QAccessible::Name), "Data Invalid");
    EXPECT_EQ(told->text(QAccessible::Description), "MaxValue Must <= 76");

    // A letter refused while it shows: announced again, with its own words.
    QTest::mouseClick(delay, Qt::LeftButton);
    QTest::keyClick(delay, Qt::Key_X);
    EXPECT_EQ(delay->balloon().announcements(), 2);
    EXPECT_EQ(told->text(QAccessible::Name), "Input Error");
    EXPECT_EQ(told->text(QAccessible::Description), "Invalid character 'x'");
}
