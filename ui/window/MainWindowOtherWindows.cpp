// SPDX-License-Identifier: Apache-2.0
// The live window and the station window, opened from the main window.
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/MainWindowParts.h"

#include "config/AppConfigRecord.h"
#include "config/SensitivityLevels.h"
#include "device/Protocol.h"
#include "files/AppConfigFile.h"
#include "files/AppConfigPlace.h"
#include "operations/ApplyAndVerify.h"
#include "operations/ExportSettings.h"
#include "operations/ReadBack.h"
#include "support/FileVersion.h"
#include "support/Paths.h"
#include "support/SafeFile.h"
#include "support/SerialPortNames.h"
#include "support/System.h"
#include "ui/digitaledit/DigitalEdit.h"
#include "ui/live/LiveTexts.h"
#include "ui/live/LiveWindow.h"
#include "ui/messages/DeviceErrorText.h"
#include "ui/station/StationTexts.h"
#include "ui/window/LabelledLists.h"
#include "ui/window/PortWatcher.h"
#include "ui/window/WindowLogic.h"
#include "ui/window/FileNotice.h"
#include "ui/window/WindowTexts.h"
#include <QButtonGroup>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <optional>

using vyrn::config::RadarConfig;
using vyrn::config::ComputeDeviceSettings;
using vyrn::config::configAsApplied;
using vyrn::config::ThresholdTable;
using vyrn::ui::LevelChoices;
using vyrn::ui::LiveWindow;
using vyrn::ui::StationWindow;
namespace StationText = vyrn::ui::StationText;
using vyrn::ui::mainwindow::programFileVersion;
using vyrn::ui::mainwindow::BusyCursor;

void CKeltoVyrnToolDlg::OpenLiveWindow()
{
    if (m_liveWindow) {
        m_liveWindow->raise();
        m_liveWindow->activateWindow();
        return;
    }
    if (!m_connected || !m_connection.isConnected()) {
        noticeLostModule();
        return;
    }
    // A child window, so the modal main window does not block it.
    m_liveWindow = new LiveWindow(m_connection.handle(), m_settings, m_config.DetectGateDistance, this);
    m_liveWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_liveWindow->setFont(font());
    m_liveWindow->setPendingSettings([this] { return ComputeDeviceSettings(configAsApplied(m_config)); });
    m_liveWindow->setPendingLevels([this] {
        const RadarConfig applied = configAsApplied(m_config);
        return LevelChoices{applied.ThresholdLevel, applied.SensitivityLevel};
    });
    connect(m_liveWindow, &LiveWindow::levelRequested, this, &CKeltoVyrnToolDlg::takeLevelFromLiveView);
    // A calibrated table is what the presets select from now on.
    connect(m_liveWindow, &LiveWindow::thresholdTableStored, this,
            [this](const ThresholdTable& rows) {
                m_config.ThresholdLevel = rows;
                updateLevelsNotice();
                updateFileNotice();
            });
    {
        BusyCursor busy;
        m_liveWindow->start();
    }
    m_liveWindow->show();
}

void CKeltoVyrnToolDlg::OpenStationWindow()
{
    if (m_stationWindow) {
        m_stationWindow->raise();
        m_stationWindow->activateWindow();
        return;
    }
    // A window of its own: it reads its Setting.xml, never this window's boxes or appConfig.xml.
    m_stationWindow = new StationWindow(programFileVersion(), this);
    m_stationWindow->setAttribute(Qt::WA_DeleteOnClose);
    // Beside appConfig.xml, which the station leaves alone: an installed copy keeps them in
    // the user's folder, a portable one beside itself.
    if (!m_settings.path().empty())
        m_stationWindow->keepChoicesIn(m_settings.path().parent_path() / "station.ini");
    m_stationWindow->show();
}

// A running station is asked about before the window goes: stopped, its modules in progress
// finish and are recorded (ended after the limit, and recorded all the same), then the
// window closes; the window keeps working meanwhile. True when nothing runs.
bool CKeltoVyrnToolDlg::stationLetsClose()
{
    if (!m_stationWindow || !m_stationWindow->running())
        return true;
    if (m_closeAfterStation)
        return false; // already stopping
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(m_stationCloseLimit);
    const auto box = makeMessageBox(this, Message{QMessageBox::Question, LoadString(IDS_NOTE_TITLE),
                                                  StationText::closeQuestion(),
                                                  StationText::closeQuestionDetail(static_cast<int>(limit.count())),
                                                  false});
    box->setStandardButtons(QMessageBox::NoButton);
    QPushButton* stop = box->addButton(StationText::stopAndClose(), QMessageBox::AcceptRole);
    box->setDefaultButton(box->addButton(StationText::keepWorking(), QMessageBox::RejectRole));
    box->exec();
    if (box->clickedButton() != stop || !m_stationWindow || !m_stationWindow->running())
        return !m_stationWindow || !m_stationWindow->running();
    m_closeAfterStation = true;
    connect(m_stationWindow, &StationWindow::stationStopped, this, &QWidget::close, Qt::QueuedConnection);
    m_stationWindow->stopWithin(m_stationCloseLimit);
    m_stationWindow->raise();
    return false;
}

void CKeltoVyrnToolDlg::closeLiveWindow()
{
    if (m_liveWindow)
        m_liveWindow->close();
}
