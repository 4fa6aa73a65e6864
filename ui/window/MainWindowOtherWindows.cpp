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
#include "operations/Recording.h"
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
#include <QFileDialog>
#include <QFileInfo>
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
using vyrn::ui::ReplayWindow;
namespace LiveText = vyrn::ui::LiveText;
using vyrn::ops::readRecording;
using vyrn::ops::RecordingRead;
using vyrn::ui::ModuleReturn;
using vyrn::ui::sameModule;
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
    connect(m_liveWindow, &LiveWindow::moduleGone, this, [this] { noticeLostModule(); });
    m_liveWindow->setReconnect([this](const std::optional<RadarModuleIdentity>& watched) { return reconnectForLiveView(watched); });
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

// The port the view's module was on, opened again as Connect would; another module found
// there is let go at once, and a connection the user made meanwhile is only looked at.
ModuleReturn CKeltoVyrnToolDlg::reconnectForLiveView(const std::optional<RadarModuleIdentity>& watched)
{
    ModuleReturn found;
    if (!m_connected) {
        if (m_openedPort.isEmpty() || !m_connection.open(m_openedPort.toStdString(), m_openedSpeed)) {
            m_connection.close();
            return found;
        }
    } else if (!m_connection.isConnected()) {
        return found;
    }
    const RadarModuleIdentity identity = m_connection.identity().value_or(RadarModuleIdentity{});
    if (watched && !sameModule(*watched, identity)) {
        found.another = identity;
        if (!m_connected)
            m_connection.close();
        return found;
    }
    if (!m_connected)
        setConnectedLook(true);
    found.handle = m_connection.handle();
    return found;
}

void CKeltoVyrnToolDlg::OpenRecording(const QString& chosen)
{
    QString path = chosen;
    if (path.isEmpty()) {
        path = m_chooseRecording ? m_chooseRecording(this)
                                 : QFileDialog::getOpenFileName(this, LiveText::openRecording(), QString(), LiveText::csvFilter());
        if (path.isEmpty())
            return;
    }
    const RecordingRead read = readRecording(vyrn::support::pathFromUtf8(path.toStdString()));
    if (!read.ok) {
        m_presentMessage(this, Message{QMessageBox::Critical, LoadString(IDS_ERROR_TITLE), LiveText::openFailed(),
                                       QString::fromStdString(read.error), true});
        return;
    }
    delete m_replayWindow.data(); // one replay at a time: the new one takes its place
    const RadarConfig applied = configAsApplied(m_config);
    m_replayWindow = new ReplayWindow(read.recording, QFileInfo(path).fileName(),
                                      LevelChoices{applied.ThresholdLevel, applied.SensitivityLevel},
                                      ComputeDeviceSettings(applied), m_config.DetectGateDistance, this);
    m_replayWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_replayWindow->setFont(font());
    connect(m_replayWindow, &ReplayWindow::valuesChosen, this, &CKeltoVyrnToolDlg::takeReplayValues);
    m_replayWindow->show();
    m_replayWindow->raise();
    m_replayWindow->activateWindow();
}

// The replay's levels and delay go into the boxes as if typed, so their checks, the
// presets and an open live view follow.
void CKeltoVyrnToolDlg::takeReplayValues(const vyrn::config::GateRow& levels, int delaySeconds)
{
    for (int g = 0; g < static_cast<int>(levels.size()); ++g)
        if (levels[static_cast<std::size_t>(g)] != configAsApplied(m_config).SensitivityLevel[static_cast<std::size_t>(g)])
            takeLevelFromLiveView(g, levels[static_cast<std::size_t>(g)]);
    m_delay->EnterText(QString::number(delaySeconds));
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
