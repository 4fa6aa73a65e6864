// SPDX-License-Identifier: Apache-2.0
// The module: connect, apply and read back, and how the window words each outcome.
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
#include "ui/window/ModuleInfoDialog.h"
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

using vyrn::config::addTypedSerialPort;
using vyrn::config::storeLastSerialPort;
using vyrn::config::configFromModuleValues;
using vyrn::config::DeviceSettings;
using vyrn::config::RadarConfig;
using vyrn::config::ComputeDeviceSettings;
using vyrn::config::configAsApplied;
using vyrn::config::GateBounds;
using vyrn::config::GateSpan;
using vyrn::config::ModuleParameter;
using vyrn::config::parameterById;
using vyrn::config::ParameterUnit;
using vyrn::config::valueFromWire;
using vyrn::config::wireIndex;
using vyrn::config::ParameterUse;
using vyrn::config::kModuleParameters;
using vyrn::ops::applyAndVerify;
using vyrn::ops::ApplyChecks;
using vyrn::ops::ApplyOutcome;
using vyrn::ops::ApplyState;
using vyrn::ops::ApplyStop;
using vyrn::ops::ParameterWrite;
using vyrn::ops::ReadBackResult;
using vyrn::ops::readModuleValues;
using vyrn::ops::VerifyMethod;
using vyrn::ops::VerifyOutcome;
using vyrn::ops::VerifyResult;
using vyrn::ops::FoundPort;
using vyrn::ops::ModuleConnection;
using vyrn::ops::portPath;
using vyrn::support::pathText;
using vyrn::ui::deviceErrorText;
using vyrn::ui::readSignedDecimal;
namespace WindowText = vyrn::ui::WindowText;
using vyrn::ui::mainwindow::kPortPathRole;
using vyrn::ui::mainwindow::BusyCursor;

void CKeltoVyrnToolDlg::setConnectedLook(bool connected)
{
    m_connected = connected;
    setWindowTitle(connected && !m_openedPort.isEmpty() ? m_baseTitle + QStringLiteral(" - ") + m_openedPort
                                                        : m_baseTitle);
    m_portList->setEnabled(!connected);
    m_baudRate->setEnabled(!connected);
    m_connect->setText(LoadString(connected ? IDS_DISCONNECT : IDS_CONNECT));
    m_live->setEnabled(connected);
    if (m_moduleInfo)
        m_moduleInfo->setPort(connected ? m_openedPort : QString(), m_openedSpeed);
    if (m_firmware) {
        m_firmware->setLineSpeed(m_openedSpeed);
        m_firmware->showModule();
    }
    // Disconnect closes the live view itself; a lost module leaves it waiting for the module.
    if (!connected && m_liveWindow)
        m_liveWindow->moduleLost();
    if (connected) {
        m_connectionWatch->start();
    } else {
        m_connectionWatch->stop();
        if (m_portsChangedWhileConnected)
            FollowPortChanges();
    }
}

// While the window shows a connection, asks the library (a poll that does not wait)
// whether the port still works. A lost module takes the window back to its disconnected
// look with one message that names the cause. True when a loss was noticed.
bool CKeltoVyrnToolDlg::noticeLostModule(const QString& alsoFailed)
{
    if (!m_connected || m_connection.isConnected())
        return false;
    const RadarDeviceError error = m_connection.error();
    QString detail = deviceErrorText(error, m_openedPort, m_openedSpeed);
    if (!alsoFailed.isEmpty())
        detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + alsoFailed;
    // An open live view says it and waits for the module: no box over it.
    const bool told = m_liveWindow && alsoFailed.isEmpty();
    if (m_liveWindow)
        m_liveWindow->moduleLost(detail);
    m_connection.close();
    setConnectedLook(false);
    if (!told)
        showMessage(QMessageBox::Critical, IDS_ERROR_TITLE, IDS_CONNECTION_LOST, detail);
    return true;
}

void CKeltoVyrnToolDlg::ToggleConnection()
{
    if (m_applying || m_updatingFirmware)
        return;
    // "Disconn." always disconnects, whether or not the module is still there.
    if (m_connected || m_connection.isConnected()) {
        closeLiveWindow(); // while the port is open, so it can put the module back to basic reports
        m_connection.close();
        setConnectedLook(false);
        return;
    }

    const std::int32_t speed = readSignedDecimal(m_baudRate->text().toStdString());
    const QString path = chosenPortPath(); // given to the device library as UTF-8, on every platform
    const bool typed = !path.isEmpty() && m_portList->findData(path, kPortPathRole) < 0;
    bool opened = false;
    {
        BusyCursor busy;
        opened = path.isEmpty() ? m_connection.openNumber(ModuleConnection::kNoPortNumber, speed)
                                : m_connection.open(path.toStdString(), speed);
    }
    m_openedPort = path;
    m_openedSpeed = speed;
    if (typed) {
        const std::string typedPath = path.toStdString();
        m_typedPorts.push_back(typedPath);
        // Kept for the next start only once a module answered there: a typo is not remembered.
        if (opened && typedPath.find_first_of(";,") == std::string::npos)
            addTypedSerialPort(m_settings, typedPath);
        // Before the system's list has come, Connect does not wait for it: it follows.
        std::vector<FoundPort> ports = m_portListComplete ? m_ports.gather().ports : m_ports.knownPorts();
        // A port a module answered on is there, whatever the system's list says (a Windows
        // port its driver does not register).
        for (FoundPort& port : ports)
            port.absent = port.absent && !(opened && portPath(port.name) == portPath(typedPath));
        fillPortList(ports);
        m_portList->setCurrentIndex(m_portList->findData(QString::fromStdString(portPath(typedPath)), kPortPathRole));
    }
    if (opened) {
        // Chosen again at the next start when it is there.
        m_lastPort = path;
        m_portChosenByUser = true;
        if (!path.isEmpty())
            storeLastSerialPort(m_settings, path.toStdString());
        setConnectedLook(true);
        offerModuleValues();
        return;
    }
    setConnectedLook(false);
    const RadarDeviceError error = m_connection.error();
    showMessage(QMessageBox::Critical, IDS_ERROR_TITLE, IDS_CONNECT_FAILED, deviceErrorText(error, path, speed));
}

namespace {

// What a failed apply left on the module, in the user's words.
QString failureText(const ApplyOutcome& result)
{
    switch (result.state) {
    case ApplyState::Verified:
    case ApplyState::Applied:
    case ApplyState::NotConnected: break;
    case ApplyState::NothingChanged: return WindowText::nothingChanged(result.configModeLeft);
    case ApplyState::OldOrNew: return WindowText::oldOrNewConfiguration();
    case ApplyState::Partial:
        // Without a refused write only leaving configuration mode failed, and the values are in
        // place; a first write that failed changed nothing the error does not say.
        return result.refused && !result.written.empty()
                   ? WindowText::someWritesTookEffect(static_cast<int>(result.written.size()))
                   : QString();
    case ApplyState::Unknown: return WindowText::oneWriteUnknown(static_cast<int>(result.written.size()));
    }
    return {};
}

// A module whose answers contradict the version it announced, whatever the apply gave.
QString contradictionText(const ApplyOutcome& result)
{
    if (!result.contradiction)
        return {};
    const QString command = result.contradiction->refusedCommand == vyrn::device::protocol::CMD_SET_PARAMS
                                ? QStringLiteral("SET_PARAMS")
                                : QStringLiteral("GET_PARAMS");
    return WindowText::versionContradiction(result.contradiction->claimedVersion, command);
}

} // namespace

void CKeltoVyrnToolDlg::ApplyToDevice()
{
    if (m_applying || m_updatingFirmware || !finishEntries())
        return;
    ReadControlsIntoConfig();
    const ApplyOutcome result = runApply();
    updateFileNotice();
    if (m_closeAfterApply) {
        // The user closed the window: the apply was cancelled, and the window goes now.
        if (m_connected && !m_connection.isConnected())
            m_connection.close();
        close();
        return;
    }
    // The file keeps what the window shows after a restart: a failed save is told with
    // whatever else happened.
    const QString unsaved = result.configSaved || m_settings.path().empty()
                                ? QString()
                                : WindowText::fileNotSaved(QString::fromStdString(pathText(m_settings.path())),
                                                           QString::fromStdString(m_settings.writeStatus().cause()));
    const auto withUnsaved = [&unsaved](const QString& detail) {
        return unsaved.isEmpty() ? detail : detail.isEmpty() ? unsaved
                                                             : detail + QLatin1Char('\n') + unsaved;
    };
    const auto withLine = [](const QString& text, const QString& line) {
        return line.isEmpty() ? text : text.isEmpty() ? line
                                                      : text + QLatin1Char('\n') + line;
    };
    const auto withEffect = [&result, &withLine](const QString& detail) {
        return withLine(withLine(detail, failureText(result)), contradictionText(result));
    };
    // A module lost before or during the writes: one message, with the cause.
    const bool lost = m_connected && !m_connection.isConnected();
    if (lost && result.state == ApplyState::NotConnected) {
        noticeLostModule(unsaved);
        return;
    }
    if (lost) {
        m_connection.close();
        setConnectedLook(false);
    }
    if (m_liveWindow && m_connection.isConnected())
        m_liveWindow->refreshThresholds();
    if (result.state == ApplyState::NotConnected) {
        showMessage(QMessageBox::Critical, IDS_ERROR_TITLE, IDS_NOT_CONNECTED, unsaved);
        return;
    }
    const QString verified = result.verify && result.verify->method == VerifyMethod::ModuleCrc
                                 ? WindowText::verifiedByModule()
                                 : WindowText::verified();
    switch (result.stop) {
    case ApplyStop::None:
        if (unsaved.isEmpty())
            showMessage(QMessageBox::Information, IDS_NOTE_TITLE, IDS_CONFIG_SUCCEED,
                        withLine(verified, contradictionText(result)));
        else
            showMessage(QMessageBox::Warning, IDS_NOTE_TITLE, IDS_CONFIG_SUCCEED,
                        withLine(verified, contradictionText(result)) + QLatin1Char('\n') + WindowText::configNotSaved(QString::fromStdString(pathText(m_settings.path())), QString::fromStdString(m_settings.writeStatus().cause())));
        break;
    case ApplyStop::ReadBackDiffers:
    case ApplyStop::ReadBackFailed:
        showMessage(QMessageBox::Critical, IDS_ERROR_TITLE, IDS_CONFIG_FAILED,
                    withUnsaved(withEffect(verifyApplied(*result.verify, result.state))));
        break;
    case ApplyStop::WriteFailed:
    case ApplyStop::StagingFailed:
    case ApplyStop::LeavingFailed:
        showMessage(QMessageBox::Critical, IDS_ERROR_TITLE, IDS_CONFIG_FAILED,
                    withUnsaved(withEffect(deviceErrorText(result.error, m_openedPort, m_openedSpeed))));
        break;
    }
}

namespace {

// One value the module holds otherwise than the boxes, in what the boxes show.
QString differsLine(const ModuleParameter& p, int index, std::int32_t module, std::int32_t ours, const RadarConfig& boxes)
{
    switch (p.unit) {
    case ParameterUnit::RangeIndex:
        return WindowText::rangeDiffers((module + 1) * boxes.DetectGateDistance, boxes.DetectMaxRange);
    case ParameterUnit::Frames:
        return WindowText::delayDiffers(module * p.shownScale, boxes.InactiveTime);
    case ParameterUnit::Threshold: {
        const GateSpan span = GateBounds(index, boxes.DetectGateDistance);
        return WindowText::gateDiffers(index, span.lower, span.upper, module, ours);
    }
    case ParameterUnit::BitsPerSecond: break;
    }
    return WindowText::valueDiffers(p, module * p.shownScale, ours * p.shownScale);
}

} // namespace

// Reads what the module holds; when it is not what the boxes would apply, says so and
// offers to take it into the boxes. The file changes only at the next Apply or close.
void CKeltoVyrnToolDlg::offerModuleValues()
{
    ReadBackResult read;
    {
        BusyCursor busy;
        read = readModuleValues(m_connection.handle());
    }
    if (!read.ok) {
        if (!noticeLostModule())
            m_presentMessage(this, Message{QMessageBox::Warning, LoadString(IDS_NOTE_TITLE), WindowText::moduleNotRead(deviceErrorText(read.error, m_openedPort, m_openedSpeed)), {}, false});
        return;
    }
    ReadControlsIntoConfig();
    const RadarConfig boxes = configAsApplied(m_config);
    const DeviceSettings ours = ComputeDeviceSettings(boxes);
    const DeviceSettings& module = read.values;
    // Only what a read-back reads is compared: a value set on its own is not among them.
    QStringList lines;
    for (const ModuleParameter& p : kModuleParameters) {
        if (p.use != ParameterUse::Apply)
            continue;
        for (int i = 0; i < p.indexCount; ++i)
            if (module.value(p, i) != ours.value(p, i))
                lines << differsLine(p, i, module.value(p, i), ours.value(p, i), boxes);
    }
    if (lines.isEmpty())
        return;
    bool exact = true;
    const RadarConfig taken = configFromModuleValues(boxes, module, &exact);
    const auto box = makeMessageBox(this, Message{QMessageBox::Question, LoadString(IDS_NOTE_TITLE),
                                                  WindowText::moduleDiffers(),
                                                  lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                                                      + WindowText::takeQuestion(exact),
                                                  false});
    box->setStandardButtons(QMessageBox::NoButton);
    QPushButton* take = box->addButton(WindowText::takeModuleValues(), QMessageBox::AcceptRole);
    box->setDefaultButton(box->addButton(WindowText::keepBoxes(), QMessageBox::RejectRole));
    box->exec();
    if (box->clickedButton() != take)
        return;
    m_config = taken;
    ShowConfigInControls();
    SyncPresetButtons();
}

// What the read-back of an apply found: empty when all match, else what differs or why it
// could not be read. `left` tells whether the module took the values before they were read.
QString CKeltoVyrnToolDlg::verifyApplied(const VerifyResult& verified, ApplyState left) const
{
    if (verified.outcome == VerifyOutcome::Failed) {
        const QString cause = deviceErrorText(verified.error, m_openedPort, m_openedSpeed);
        return left == ApplyState::NothingChanged ? WindowText::stagedReadBackFailed(cause)
                                                  : WindowText::readBackFailed(cause);
    }
    if (verified.outcome == VerifyOutcome::Matched)
        return {};
    const ParameterWrite& w = *verified.stoppedAt;
    // Every write of an apply comes from a row of the table.
    const ModuleParameter* p = parameterById(w.id);
    const std::int32_t written = valueFromWire(*p, w.value);
    const std::int32_t read = valueFromWire(*p, verified.readBack);
    switch (p->unit) {
    case ParameterUnit::RangeIndex: return WindowText::rangeReadsBack(written, read);
    case ParameterUnit::Frames: return WindowText::delayReadsBack(written, read);
    case ParameterUnit::Threshold: {
        const int gate = wireIndex(*p, w.value);
        const GateSpan span = GateBounds(gate, m_config.DetectGateDistance);
        return WindowText::gateReadsBack(gate, span.lower, span.upper, written, read);
    }
    case ParameterUnit::BitsPerSecond: break;
    }
    return WindowText::valueReadsBack(*p, written * p->shownScale, read * p->shownScale);
}
