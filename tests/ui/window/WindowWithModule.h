// SPDX-License-Identifier: Apache-2.0
// The main window shown over one simulated module on a real pseudo-terminal, its port chosen.
#pragma once

#include "files/AppConfigFile.h"
#include "tests/common/TempFolder.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/WindowTexts.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// Puts a main window over a simulated module so that a test can connect as a user would. The
// simulator starts first because its device path goes into the settings file, from which the
// window lists the port. Messages are collected in a vector instead of being shown, so a test can
// check that none came.
class WindowWithModule : public ::testing::Test
{
protected:
    // Milliseconds; a limit, not a delay, as each wait ends once its condition holds.
    static constexpr int kLong = 10000;

    TempFolder folder;
    std::unique_ptr<vyrn::sim::ModuleSimulator> simulator;
    std::optional<vyrn::files::AppConfigDocument> settings; // outlives the window, which stores into it
    std::unique_ptr<CKeltoVyrnToolDlg> window;
    std::vector<CKeltoVyrnToolDlg::Message> messages;

    void open()
    {
        simulator = std::make_unique<vyrn::sim::ModuleSimulator>();
        std::string error;
        ASSERT_TRUE(simulator->start(&error)) << error;
        writeAll(folder / "appConfig.xml", "<AppConfig ExtraSerialPorts=\"" + simulator->devicePath() + "\"/>");
        settings.emplace(folder / "appConfig.xml");
        window = std::make_unique<CKeltoVyrnToolDlg>(*settings);
        window->setMessagePresenter([this](QWidget*, const CKeltoVyrnToolDlg::Message& m) { messages.push_back(m); });
        window->setExportPath(folder / "Setting.xml");
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The system's ports arrive after the window is shown; the port is chosen once the list
        // has settled.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->isPortListComplete(); }, kLong));
        auto* ports = window->findChild<QComboBox*>(QString::number(IDC_PORT_LIST));
        ports->setCurrentIndex(ports->findText(QString::fromStdString(simulator->devicePath())));
    }

    QPushButton* button(int id) const { return window->findChild<QPushButton*>(QString::number(id)); }

    // Connect, as a click on its button; a message is a failure.
    void openConnected()
    {
        open();
        QTest::mouseClick(button(IDC_CONNECT), Qt::LeftButton);
        ASSERT_TRUE(messages.empty()) << messages[0].detail.toStdString();
    }

    void TearDown() override
    {
        // Left to the destructor, messages would go before window, being declared after it, while
        // the presenter still points to it.
        window.reset();
        settings.reset();
    }
};
