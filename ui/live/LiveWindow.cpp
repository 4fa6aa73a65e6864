// SPDX-License-Identifier: Apache-2.0
#include "ui/live/LiveWindow.h"

#include "operations/ReadBack.h"
#include "support/System.h"
#include "ui/live/CalibrationDialog.h"
#include "ui/live/LiveTexts.h"
#include "ui/live/LiveView.h"
#include "ui/live/PlotExport.h"
#include "ui/palette/DesktopPalette.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

using config::CalibrationProposal;
using files::AppConfigDocument;
using ops::calibrationFrames;
using ops::FieldCheck;
using ops::MaximaCollector;
using ops::MonitorStart;
using ops::ReadBackResult;
using ops::readModuleValues;
using ops::startMonitor;
using ops::storeThresholdTable;
using ops::kMaxCalibrationSeconds;
using ops::kMinCalibrationSeconds;
using support::pathFromUtf8;

namespace {

// Without a descriptor to wait on, look for reports this often (a frame is 300 ms).
constexpr int kDrainIntervalMs = 50;
constexpr int kProgressTickMs = 100;
// What a window manager's frame may add around the window before it is shown.
const QMargins kFrameAllowance(8, 40, 8, 8);

} // namespace

QRect liveWindowGeometry(const QRect& available, QSize wanted, QSize minimum)
{
    const QRect inner = available.marginsRemoved(kFrameAllowance);
    const QSize size = wanted.boundedTo(inner.size()).expandedTo(minimum).boundedTo(inner.size());
    QRect geometry(QPoint(), size);
    geometry.moveCenter(inner.center());
    return geometry;
}

bool sameModule(const RadarModuleIdentity& watched, const RadarModuleIdentity& found)
{
    if (watched.serialNumber || found.serialNumber)
        return watched.serialNumber == found.serialNumber;
    return watched.protocolVersion == found.protocolVersion && watched.firmwareVersion == found.firmwareVersion;
}

LiveWindow::LiveWindow(RadarDeviceHandle device, AppConfigDocument& settings, double gateDistance, QWidget* parent)
    : QWidget(parent, Qt::Window), m_device(device), m_settings(settings)
{
    setObjectName(QStringLiteral("liveWindow"));
    setWindowTitle(LiveText::caption());
    m_model.setGateDistance(gateDistance);
    m_presentMessage = [](QWidget* owner, QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, LiveText::caption(), text, QMessageBox::Ok, owner);
        box.setObjectName(QStringLiteral("liveMessage"));
        box.exec();
    };
    m_chooseFile = [](QWidget* owner) {
        // In the user's Documents: a window started from the Start menu runs in the program's
        // folder, which an installed copy may not write.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString suggested = QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(QStringLiteral("vyrn-live.csv"));
        return QFileDialog::getSaveFileName(owner, LiveText::record(), suggested, LiveText::csvFilter());
    };
    m_choosePlotFile = [](QWidget* owner) {
        return QFileDialog::getSaveFileName(owner, LiveText::exportPlot(), QStringLiteral("vyrn-live.png"), LiveText::plotFilter());
    };
    m_reviewProposal = [this](QWidget* owner, const CalibrationProposal& proposal, int frames, const FieldCheck& field) {
        CalibrationDialog dialog(proposal, frames, field, m_model.gateDistance(), owner);
        return dialog.exec() == QDialog::Accepted;
    };

    m_view = new LiveView(m_model, this);
    m_logScale = new QCheckBox(LiveText::logScale(), this);
    m_logScale->setObjectName(QStringLiteral("logScale"));
    m_logScale->setChecked(true);
    // Made in the order they stand, which is the order Tab takes.
    m_pause = new QPushButton(LiveText::resume(), this);
    m_pause->setObjectName(QStringLiteral("pause"));
    m_pause->setCheckable(true);
    // As wide as its wider text: a press must not move the layout, and so the picture.
    m_pause->setMinimumWidth(m_pause->sizeHint().width());
    m_pause->setText(LiveText::pause());
    m_pause->setMinimumWidth(std::max(m_pause->minimumWidth(), m_pause->sizeHint().width()));
    m_record = new QPushButton(LiveText::record(), this);
    m_record->setObjectName(QStringLiteral("record"));
    m_calibrate = new QPushButton(LiveText::calibrate(), this);
    m_calibrate->setObjectName(QStringLiteral("calibrate"));
    auto* exportButton = new QPushButton(LiveText::exportPlot(), this);
    exportButton->setObjectName(QStringLiteral("exportPlot"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long message wraps instead of widening the window past the screen.
    m_status->setWordWrap(true);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_values = new QLabel(this);
    m_values->setObjectName(QStringLiteral("moduleValues"));
    m_values->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_recordLine = new QLabel(this);
    m_recordLine->setObjectName(QStringLiteral("recordingIndicator"));
    m_recordLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_recordTick = new QTimer(this);
    m_recordTick->setInterval(500);
    connect(m_recordTick, &QTimer::timeout, this, &LiveWindow::updateRecordLine);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_view, 1);
    auto* facts = new QHBoxLayout;
    facts->addWidget(m_values, 1);
    facts->addWidget(m_recordLine);
    layout->addLayout(facts);
    auto* controls = new QHBoxLayout;
    controls->addWidget(m_logScale);
    controls->addWidget(m_status, 1);
    controls->addWidget(m_pause);
    controls->addWidget(m_record);
    controls->addWidget(m_calibrate);
    controls->addWidget(exportButton);
    layout->addLayout(controls);

    connect(m_logScale, &QCheckBox::toggled, this, [this](bool on) {
        m_model.setScale(on ? LiveModel::Scale::Logarithmic : LiveModel::Scale::Linear);
        m_view->update();
    });
    connect(m_pause, &QPushButton::toggled, this, &LiveWindow::setPaused);
    connect(m_view, &LiveView::levelRequested, this, &LiveWindow::levelRequested);
    connect(m_record, &QPushButton::clicked, this, &LiveWindow::toggleRecording);
    connect(m_calibrate, &QPushButton::clicked, this, &LiveWindow::startCalibration);
    connect(exportButton, &QPushButton::clicked, this, &LiveWindow::exportPlot);

    m_resumeTimer = new QTimer(this);
    m_resumeTimer->setSingleShot(true);
    connect(m_resumeTimer, &QTimer::timeout, this, [this] {
        if (m_notifier && m_listening)
            m_notifier->setEnabled(true);
    });
    m_drainTimer = new QTimer(this);
    m_drainTimer->setInterval(kDrainIntervalMs);
    connect(m_drainTimer, &QTimer::timeout, this, &LiveWindow::drainReports);
    m_retry = new QTimer(this);
    m_retry->setInterval(kReconnectIntervalMs);
    connect(m_retry, &QTimer::timeout, this, &LiveWindow::tryReconnect);
    m_measureTimer = new QTimer(this);
    m_measureTimer->setInterval(kProgressTickMs);
    connect(m_measureTimer, &QTimer::timeout, this, &LiveWindow::calibrationTick);
    m_clock.start();
    m_calibrationClock = [this] { return m_clock.elapsed(); };
    fitToScreen();
}

// The usual size where the screen has room, else as much as its free area holds.
void LiveWindow::fitToScreen()
{
    const QScreen* shown = screen();
    if (!shown)
        return;
    setGeometry(liveWindowGeometry(shown->availableGeometry(), QSize(920, 640), minimumSizeHint()));
}

void LiveWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    pullInsideScreen(this);
}

void pullInsideScreen(QWidget* window)
{
    // The frame the window manager added is known once the event loop runs again.
    QTimer::singleShot(0, window, [window] {
        const QScreen* shown = window->screen();
        if (!shown)
            return;
        const QRect available = shown->availableGeometry();
        const QRect frame = window->frameGeometry();
        if (available.contains(frame))
            return;
        const QRect geometry = window->geometry();
        const QMargins decoration(geometry.left() - frame.left(), geometry.top() - frame.top(),
                                  frame.right() - geometry.right(), frame.bottom() - geometry.bottom());
        const QRect inner = available.marginsRemoved(decoration);
        QRect fitted(geometry.topLeft(), window->size().boundedTo(inner.size()));
        fitted.moveLeft(std::clamp(fitted.left(), inner.left(), inner.right() + 1 - fitted.width()));
        fitted.moveTop(std::clamp(fitted.top(), inner.top(), inner.bottom() + 1 - fitted.height()));
        window->setGeometry(fitted);
    });
}

LiveWindow::~LiveWindow()
{
    m_recorder.close();
    stopMonitor();
}

// The module goes back to basic reports, as it powers up.
void LiveWindow::stopMonitor()
{
    if (m_monitoring && m_device && Kelto_Interface_RadarDevice_IsConnected(m_device))
        ops::stopMonitor(m_device);
    m_monitoring = false;
    stopListening();
    m_retry->stop();
}

void LiveWindow::stopListening()
{
    m_listening = false;
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_drainTimer->stop();
    m_resumeTimer->stop();
}

// The history, the picture and an open recording stay; the recording gets its gap mark
// once, and the port is tried again until the module is back or the window closes.
void LiveWindow::enterWaiting(const QString& cause)
{
    stopListening();
    if (m_notifier) {
        // Its descriptor goes with the handle; it may be the one signalling now.
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_monitoring = false;
    m_modeAsked = false;
    cancelCalibration();
    m_calibrate->setEnabled(false);
    if (!m_waiting && m_recorder.isOpen() && !m_recorder.writeGap()) {
        const QString why = QString::fromStdString(m_recorder.error());
        stopRecording();
        QMetaObject::invokeMethod(
            this, [this, why] { showMessage(QMessageBox::Critical, LiveText::recordFailed() + QLatin1Char('\n') + why); },
            Qt::QueuedConnection);
    }
    if (!m_waiting || !cause.isEmpty())
        setFault(LiveText::moduleGoneWaiting(cause));
    m_waiting = true;
    if (m_reconnect)
        m_retry->start();
    m_view->update();
}

void LiveWindow::moduleLost(const QString& cause)
{
    m_device = nullptr;
    enterWaiting(cause);
}

void LiveWindow::tryReconnect()
{
    if (!m_waiting || !m_reconnect)
        return;
    const ModuleReturn found = m_reconnect(m_identity);
    if (found.another) {
        // Never mixed into this view or its file: another module's frames are its own.
        setFault(LiveText::anotherModule(found.another->serialNumber, m_identity ? m_identity->serialNumber : std::nullopt));
        return;
    }
    if (!found.handle)
        return;
    m_retry->stop();
    m_waiting = false;
    m_device = found.handle;
    setFault({});
    start();
    emit moduleReturned();
}

void LiveWindow::setPendingSettings(PendingSettings pending)
{
    m_pending = std::move(pending);
    pendingChanged();
}

void LiveWindow::pendingChanged()
{
    if (m_pending)
        m_model.setPendingSettings(m_pending());
    updateValuesLine();
    takeLevels();
    m_view->update();
}

// The module's range, and beside it the boxes' while an Apply would change it.
void LiveWindow::updateValuesLine()
{
    const std::optional<int> actual = m_model.actualRangeIndex();
    const std::optional<int> pending = m_model.pendingRangeIndex();
    const double gate = m_model.gateDistance();
    QString text = actual ? LiveText::moduleRange(*actual, gate) : LiveText::moduleRangeUnknown();
    if (pending && pending != actual)
        text += LiveText::separator() + LiveText::rangeAfterApply(*pending, gate);
    m_values->setText(text);
}

void LiveWindow::start()
{
    if (m_notifier) {
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (RadarModuleIdentity identity; !m_identity && Kelto_Interface_RadarDevice_GetIdentity(m_device, &identity))
        m_identity = identity;
    const MonitorStart started = startMonitor(m_device);
    m_monitoring = started.ok;
    m_wantEngineering = started.engineering || !started.ok;
    m_modeAsked = false;
    // Only a refusal of the request as unknown makes a version-1 module; a module that did
    // not answer may be of either version, so the view keeps its bars.
    m_model.setEngineeringAvailable(started.engineering || !started.ok);
    m_calibrate->setEnabled(started.engineering);
    if (!started.ok) {
        setFault(Kelto_Interface_RadarDevice_IsConnected(m_device) ? LiveText::notAnswering() : LiveText::disconnected());
        showMessage(QMessageBox::Warning, m_fault);
    }
    refreshThresholds();

    m_listening = true;
    const int fd = Kelto_Interface_RadarDevice_PollFd(m_device);
    if (fd >= 0) {
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_notifier = notifier;
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            drainReports();
            // However fast the line fills, read it at most this often: a flood is then
            // held in the line's buffer instead of taking the processor. A lost module
            // has let this notifier go meanwhile.
            if (notifier == m_notifier && m_notifier->isEnabled() && m_listening) {
                m_notifier->setEnabled(false);
                m_resumeTimer->start(kMinDrainGapMs);
            }
        });
    } else {
        m_drainTimer->start();
    }
    updateStatus();
}

void LiveWindow::refreshThresholds()
{
    const ReadBackResult read = readModuleValues(m_device);
    if (read.ok) {
        m_model.setActualSettings(read.values);
        m_recorder.setInForce(read.values);
        if (m_fault == LiveText::readFailed())
            setFault({});
    } else {
        m_model.clearActualThresholds();
        m_recorder.setInForce(std::nullopt);
        // A module that does not answer at all, or is gone, is the larger news.
        if (m_fault.isEmpty())
            setFault(LiveText::readFailed());
    }
    // The scale places the module's markers even where there are no energies.
    m_logScale->setEnabled(m_model.showsGates());
    pendingChanged();
    // Reports that came with the answers wait in the handle's buffer.
    drainReports();
}

void LiveWindow::drainReports()
{
    if (m_draining)
        return;
    m_draining = true;
    const auto done = qScopeGuard([this] { m_draining = false; });
    if (!m_device)
        return;
    const std::int32_t count = Kelto_Interface_RadarDevice_DrainReports(m_device, [this](const RadarReport& report) { takeReport(report); });
    if (!Kelto_Interface_RadarDevice_IsConnected(m_device)) {
        // A lost port stays readable (hang-up): wait for the module; its owner lets it go.
        if (!m_waiting) {
            enterWaiting({});
            emit moduleGone();
        }
        return;
    }
    if (count > 0) {
        if (m_pending)
            m_model.setPendingSettings(m_pending());
        updateValuesLine();
        takeLevels();
        if (!m_paused)
            m_view->framesArrived();
    }
}

void LiveWindow::takeReport(const RadarReport& report)
{
    // A module that restarted reports presence only, as it powers up: ask it again, once
    // the drain is over.
    if (m_wantEngineering && !report.engineering && !m_modeAsked && m_device) {
        m_modeAsked = true;
        QMetaObject::invokeMethod(this, &LiveWindow::askEngineeringAgain, Qt::QueuedConnection);
    }
    showFrame(report, m_clock.elapsed() / 1000.0);
    if (m_recorder.isOpen() && !m_recorder.write(report)) {
        const QString cause = QString::fromStdString(m_recorder.error());
        stopRecording();
        // Told after the drain: a message box's own event loop would drain again inside it.
        QMetaObject::invokeMethod(
            this, [this, cause] {
                showMessage(QMessageBox::Critical, LiveText::recordFailed() + QLatin1Char('\n') + cause);
            },
            Qt::QueuedConnection);
    }
    if (m_measuring) {
        m_measuring->add(report);
        // The measuring time's frames are in: done now, not at the next progress tick.
        if (m_measuring->frames() == m_measureFrames)
            QMetaObject::invokeMethod(this, &LiveWindow::finishCalibration, Qt::QueuedConnection);
    }
}

void LiveWindow::askEngineeringAgain()
{
    if (!m_modeAsked || !m_device || m_waiting)
        return;
    const MonitorStart started = startMonitor(m_device);
    m_monitoring = m_monitoring || started.ok;
    if (started.ok && !started.engineering) {
        // It is a version-1 module after all: presence only, and no more asking.
        m_wantEngineering = false;
        m_model.setEngineeringAvailable(false);
        m_calibrate->setEnabled(false);
        m_view->update();
    } else if (started.engineering) {
        m_model.setEngineeringAvailable(true);
        m_calibrate->setEnabled(true);
    }
    // Not answered: the next presence-only report asks again.
    m_modeAsked = false;
    drainReports();
}

void LiveWindow::exportPlot()
{
    const QString path = m_choosePlotFile(this);
    if (path.isEmpty())
        return;
    if (QString error; !savePlot(*m_view, windowTitle(), path, &error))
        showMessage(QMessageBox::Critical, LiveText::exportFailed() + QLatin1Char('\n') + error);
}

void LiveWindow::toggleRecording()
{
    if (m_recorder.isOpen()) {
        stopRecording();
        return;
    }
    const QString path = m_chooseFile(this);
    if (path.isEmpty())
        return;
    if (!m_recorder.open(pathFromUtf8(path.toStdString()))) {
        showMessage(QMessageBox::Critical, LiveText::recordFailed() + QLatin1Char('\n') + QString::fromStdString(m_recorder.error()));
        return;
    }
    m_recordPath = path;
    m_record->setText(LiveText::stopRecording());
    m_recordClock.start();
    m_recordTick->start();
    updateRecordLine();
    updateStatus();
}

// While recording: how long and how many frames (stopRecording leaves the summary).
void LiveWindow::updateRecordLine()
{
    if (m_recorder.isOpen()) {
        const QString file = QFileInfo(m_recordPath).fileName();
        // Red that keeps its contrast on a light window and on a dark one.
        m_recordLine->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(alertTextColour(palette()).name()));
        m_recordLine->setText(LiveText::recordingNow(m_recordClock.elapsed(), m_recorder.rows(), file));
    }
}

void LiveWindow::stopRecording()
{
    if (!m_recorder.isOpen())
        return;
    const qint64 elapsed = m_recordClock.elapsed();
    const bool closed = m_recorder.close();
    m_recordTick->stop();
    m_record->setText(LiveText::record());
    updateStatus();
    // The summary holds the duration at the stop, not at the next look.
    m_recordLine->setStyleSheet({});
    m_recordLine->setText(LiveText::recorded(m_recorder.rows(), elapsed, QFileInfo(m_recordPath).fileName()));
    if (!closed)
        showMessage(QMessageBox::Critical, LiveText::recordFailed() + QLatin1Char('\n') + QString::fromStdString(m_recorder.error()));
}

void LiveWindow::startCalibration()
{
    if (calibrating())
        return;
    CalibrationIntroDialog ask(std::clamp(m_calibrationSeconds, kMinCalibrationSeconds, kMaxCalibrationSeconds), this);
    if (ask.exec() != QDialog::Accepted)
        return;
    m_calibrationSeconds = ask.seconds();
    m_measureFrames = calibrationFrames(std::chrono::seconds(m_calibrationSeconds));
    m_countdownStart = m_calibrationClock();
    m_progress = new QProgressDialog(LiveText::measuringStartsIn(m_countdownSeconds), LiveText::cancel(), 0, 1000, this);
    m_progress->setObjectName(QStringLiteral("calibrateProgress"));
    m_progress->setWindowTitle(LiveText::caption());
    m_progress->setMinimumWidth(m_progress->fontMetrics().horizontalAdvance(LiveText::caption()) * 3);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    connect(m_progress, &QProgressDialog::canceled, this, &LiveWindow::cancelCalibration);
    m_progress->setValue(0);
    m_progress->show();
    m_measureTimer->start();
    calibrationTick();
}

// Counts down, then measures from the moment the countdown ends.
void LiveWindow::calibrationTick()
{
    if (m_countdownStart >= 0) {
        const qint64 elapsed = m_calibrationClock() - m_countdownStart;
        const qint64 leftMs = m_countdownSeconds * 1000 - elapsed;
        if (leftMs > 0) {
            if (m_progress)
                m_progress->setLabelText(LiveText::measuringStartsIn(static_cast<int>((leftMs + 999) / 1000)));
            return;
        }
        m_countdownStart = -1;
        m_measuring.emplace();
        m_measureStart = m_calibrationClock();
        if (m_progress)
            m_progress->setLabelText(LiveText::measuring());
    }
    finishCalibration();
}

void LiveWindow::cancelCalibration()
{
    m_measureTimer->stop();
    m_countdownStart = -1;
    m_measuring.reset();
    if (m_progress) {
        m_progress->disconnect(this);
        // Gone from the screen now: the proposal's own event loop would not delete it.
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
}

// Ticks while measuring; once the time or its frames are in, shows the proposal.
void LiveWindow::finishCalibration()
{
    if (!m_measuring)
        return;
    const qint64 elapsed = m_calibrationClock() - m_measureStart;
    const double byTime = elapsed / (m_calibrationSeconds * 1000.0);
    const double byFrames = m_measuring->frames() / double(m_measureFrames);
    if (m_progress)
        m_progress->setValue(static_cast<int>(std::min(1.0, std::max(byTime, byFrames)) * 1000));
    // A modal progress runs the event loop inside setValue: a queued finish or Cancel may
    // have ended the measurement meanwhile, and its proposal must not be shown twice.
    if (!m_measuring || (byTime < 1 && byFrames < 1))
        return;
    const MaximaCollector collected = *m_measuring;
    cancelCalibration();
    if (collected.frames() == 0) {
        showMessage(QMessageBox::Warning, LiveText::noFrames());
        return;
    }
    const CalibrationProposal proposal = collected.proposal();
    const FieldCheck field = collected.field();
    if (!m_reviewProposal(this, proposal, collected.frames(), field) || !field.empty())
        return;
    if (!storeThresholdTable(m_settings, proposal.rows)) {
        showMessage(QMessageBox::Critical, LiveText::calibrationFailed());
        return;
    }
    emit thresholdTableStored(proposal.rows);
    pendingChanged();
    showMessage(QMessageBox::Information, LiveText::calibrationSaved());
}

void LiveWindow::setFault(const QString& text)
{
    m_fault = text;
    updateStatus();
}

// A failure stays on the line until what failed works again; recording shows beside it.
void LiveWindow::updateStatus()
{
    QStringList parts;
    if (!m_fault.isEmpty())
        parts << m_fault;
    m_status->setText(parts.join(QLatin1Char(' ')));
}

void LiveWindow::showMessage(QMessageBox::Icon icon, const QString& text)
{
    m_presentMessage(this, icon, text);
}

void LiveWindow::closeEvent(QCloseEvent* event)
{
    cancelCalibration();
    stopRecording();
    stopMonitor();
    event->accept();
}

// ---- levels and pause -------------------------------------------------------------------

void LiveWindow::setPendingLevels(PendingLevels levels)
{
    m_pendingLevels = std::move(levels);
    pendingChanged();
}

void LiveWindow::takeLevels()
{
    if (m_pendingLevels)
        m_model.setLevelChoices(m_pendingLevels());
}

void LiveWindow::showFrame(const RadarReport& report, double time)
{
    if (!m_paused) {
        m_model.addFrame(report, time);
        return;
    }
    m_held.emplace_back(report, time);
    // Only the last minute is drawn: older frames would be dropped by the model anyway,
    // and a flood of reports must not grow the queue without end.
    while (m_held.size() > kLiveHistoryMaxPoints * 4 || m_held.front().second < time - kLiveHistorySeconds)
        m_held.pop_front();
}

void LiveWindow::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    m_pause->setChecked(paused);
    m_pause->setText(paused ? LiveText::resume() : LiveText::pause());
    if (!paused) {
        for (const auto& [report, time] : m_held)
            m_model.addFrame(report, time);
        m_held.clear();
        m_view->framesArrived();
    }
}

} // namespace vyrn::ui
