// SPDX-License-Identifier: Apache-2.0
// The live window: what the module senses, frame by frame, beside the main window. Reads
// reports without ever waiting on the line, records them, and calibrates the threshold
// table from the empty room.
#pragma once

#include "config/Calibration.h"
#include "device/RadarDevice.h"
#include "operations/Calibrate.h"
#include "operations/Monitor.h"
#include "ui/live/LiveModel.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressDialog;
class QPushButton;
class QSocketNotifier;
class QTimer;

namespace vyrn::ui {

class LiveView;

// Where the live window opens on a screen whose free area is `available`: its usual size
// where there is room, never larger than the area nor smaller than `minimum` when the area
// holds it, centred, with room left for the window manager's frame.
QRect liveWindowGeometry(const QRect& available, QSize wanted, QSize minimum);
// Once shown, when the window with its frame reaches past its screen's free area, moves it
// (and shrinks it, if need be) back inside.
void pullInsideScreen(QWidget* window);

// However fast reports come, the line is read at most once in this many milliseconds.
inline constexpr int kMinDrainGapMs = 20;
// While the module is gone, its port is tried again this often.
inline constexpr int kReconnectIntervalMs = 1000;

// Whether `found` is the module `watched` was: the same serial number, or for a module
// that gives none, the same protocol and firmware versions.
bool sameModule(const RadarModuleIdentity& watched, const RadarModuleIdentity& found);

// What trying the port again found while the view waits for its module.
struct ModuleReturn
{
    RadarDeviceHandle handle = nullptr;         // the same module, open again
    std::optional<RadarModuleIdentity> another; // another module answered (and was let go)
};

class LiveWindow : public QWidget
{
    Q_OBJECT

public:
    // What the main window's boxes would apply now.
    using PendingSettings = std::function<config::DeviceSettings()>;
    // Shows a message; replaceable so tests can read it.
    using MessagePresenter = std::function<void(QWidget* owner, QMessageBox::Icon icon, const QString& text)>;
    // Asks for the CSV file to record into; an empty name cancels.
    using FileChooser = std::function<QString(QWidget* owner)>;
    // Shows the proposal; true when the user accepts it. A field that was not empty is
    // never stored, whatever the review answers.
    using ProposalReview =
        std::function<bool(QWidget* owner, const config::CalibrationProposal& proposal, int frames, const ops::FieldCheck& field)>;

    // A calibration the user accepts is stored in `settings`.
    LiveWindow(RadarDeviceHandle device, files::AppConfigDocument& settings, double gateDistance, QWidget* parent = nullptr);
    ~LiveWindow() override;

    void setPendingSettings(PendingSettings pending);
    // The rows the main window's level boxes choose from and what each holds now.
    using PendingLevels = std::function<LevelChoices()>;
    void setPendingLevels(PendingLevels levels);
    void setMessagePresenter(MessagePresenter presenter) { m_presentMessage = std::move(presenter); }
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // Asks where to export the plot (.svg: SVG, else PNG); an empty name cancels.
    void setPlotFileChooser(FileChooser chooser) { m_choosePlotFile = std::move(chooser); }
    void setProposalReview(ProposalReview review) { m_reviewProposal = std::move(review); }
    // The measuring time the calibration offers first (the user may change it there).
    void setCalibrationSeconds(int seconds) { m_calibrationSeconds = seconds; }
    int calibrationSeconds() const { return m_calibrationSeconds; }
    // The seconds counted down before measuring, for the person to leave the room.
    void setCalibrationCountdown(int seconds) { m_countdownSeconds = seconds; }
    // Milliseconds on a steady clock for the countdown and the measuring time; replaceable
    // so tests can move time on.
    using Clock = std::function<qint64()>;
    void setCalibrationClock(Clock clock) { m_calibrationClock = std::move(clock); }

    const LiveModel& model() const { return m_model; }
    LiveView* view() const { return m_view; }
    bool recording() const { return m_recorder.isOpen(); }
    // From the countdown until the proposal shows.
    bool calibrating() const { return m_measuring.has_value() || m_countdownStart >= 0; }
    // The failure the status line reports, empty when none.
    const QString& fault() const { return m_fault; }

    // Tries the port again for the module the view watched; set by whoever owns the port.
    using Reconnect = std::function<ModuleReturn(const std::optional<RadarModuleIdentity>& watched)>;
    void setReconnect(Reconnect reconnect) { m_reconnect = std::move(reconnect); }
    // The port's owner let the module go (`cause`: why, if known): the handle is no longer
    // used, the view, its history and its recording stay, and the port is tried again.
    void moduleLost(const QString& cause = {});
    bool waitingForModule() const { return m_waiting; }
    // Tries the port now, as the timer does.
    void tryReconnect();

    // Switches the module to engineering reports and reads its thresholds back.
    void start();
    // Reads the module's thresholds again (after an apply).
    void refreshThresholds();
    // The main window's boxes changed.
    void pendingChanged();
    // Takes every report that has arrived; never waits.
    void drainReports();
    // One report, as if it had arrived now.
    void takeReport(const RadarReport& report);
    // While paused the picture stands still; frames are still taken, recorded and measured,
    // and Resume shows them all at once.
    void setPaused(bool paused);
    bool paused() const { return m_paused; }

signals:
    // The user accepted a calibrated table and it is stored in appConfig.xml.
    void thresholdTableStored(const config::ThresholdTable& rows);
    // The user moved gate `gate`'s marker to `level` (0..9): the main window's box decides.
    void levelRequested(int gate, int level);
    // The line reported the module gone; its owner lets it go and calls moduleLost.
    void moduleGone();
    // The module the view watched is back and reports flow again.
    void moduleReturned();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void stopMonitor();
    void stopListening();
    void enterWaiting(const QString& cause);
    void askEngineeringAgain();
    void toggleRecording();
    void exportPlot();
    void stopRecording();
    void startCalibration();
    void calibrationTick();
    void finishCalibration();
    void cancelCalibration();
    void fitToScreen();
    void setFault(const QString& text);
    void updateStatus();
    void showMessage(QMessageBox::Icon icon, const QString& text);
    void updateValuesLine();
    void updateRecordLine();
    void showFrame(const RadarReport& report, double time);
    void takeLevels();

    RadarDeviceHandle m_device;
    files::AppConfigDocument& m_settings;
    LiveModel m_model;
    PendingSettings m_pending;
    PendingLevels m_pendingLevels;
    bool m_paused = false;
    // The frames taken while paused, with their times; the last minute's worth at most.
    std::deque<std::pair<RadarReport, double>> m_held;
    MessagePresenter m_presentMessage;
    FileChooser m_chooseFile;
    FileChooser m_choosePlotFile;
    ProposalReview m_reviewProposal;
    QElapsedTimer m_clock;
    bool m_monitoring = false;
    bool m_draining = false;
    bool m_listening = false;
    bool m_wantEngineering = false; // the module took engineering reports: keep them coming
    bool m_modeAsked = false;       // a request for them again is on its way
    bool m_waiting = false;
    std::optional<RadarModuleIdentity> m_identity; // the module watched
    Reconnect m_reconnect;
    QTimer* m_retry = nullptr;
    QString m_fault;
    ops::Recorder m_recorder;
    QString m_recordPath;
    QElapsedTimer m_recordClock;
    int m_calibrationSeconds = ops::kDefaultCalibrationSeconds;
    std::optional<ops::MaximaCollector> m_measuring;
    int m_measureFrames = 0; // the frames of m_calibrationSeconds
    int m_countdownSeconds = 5;
    Clock m_calibrationClock;
    qint64 m_countdownStart = -1; // -1: not counting down
    qint64 m_measureStart = 0;

    LiveView* m_view = nullptr;
    QCheckBox* m_logScale = nullptr;
    QPushButton* m_record = nullptr;
    QPushButton* m_calibrate = nullptr;
    QPushButton* m_pause = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_values = nullptr;     // the range in force, and the one Apply would write
    QLabel* m_recordLine = nullptr; // recording: elapsed time and frames; then its summary
    QTimer* m_recordTick = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_drainTimer = nullptr;
    QTimer* m_resumeTimer = nullptr;
    QTimer* m_measureTimer = nullptr;
    QProgressDialog* m_progress = nullptr;
};

} // namespace vyrn::ui
