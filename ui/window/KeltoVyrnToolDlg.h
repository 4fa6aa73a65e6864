// SPDX-License-Identifier: Apache-2.0
// The main configuration window: shows the RadarConfig in its controls, takes the user's
// edits back into it, and connects, applies and exports.
#pragma once

#include "config/RadarConfig.h"
#include "device/RadarDevice.h"
#include "operations/ApplyAndVerify.h"
#include "operations/ModuleConnection.h"
#include "operations/PortSource.h"
#include "ui/live/LiveWindow.h"
#include "ui/live/ReplayWindow.h"
#include "ui/station/StationWindow.h"
#include "ui/window/FirmwareDialog.h"
#include "ui/window/ModuleInfoDialog.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

class CDigitalEdit;
namespace vyrn::ui {
class PortList;
}
namespace vyrn::ui {
class PortWatcher;
}
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
namespace vyrn::files {
class AppConfigDocument;
}
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

class CKeltoVyrnToolDlg : public QDialog
{
    Q_OBJECT

public:
    // How a message box is shown; replaceable so that tests can read the messages.
    struct Message
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QString detail; // the cause, when there is one worth telling
        bool topmost;
    };
    using MessagePresenter = std::function<void(QWidget* owner, const Message& message)>;
    // Asks where to save Setting.xml, starting at `suggested`; empty when cancelled.
    // Replaceable so that tests can answer for the user.
    using SaveFileChooser =
        std::function<std::filesystem::path(QWidget* owner, const std::filesystem::path& suggested)>;

    // Shows the record `settings` holds and stores it there at Apply and when it closes.
    explicit CKeltoVyrnToolDlg(vyrn::files::AppConfigDocument& settings, QWidget* parent = nullptr);
    ~CKeltoVyrnToolDlg() override;

    void setMessagePresenter(MessagePresenter presenter) { m_presentMessage = std::move(presenter); }
    // A portable copy writes Setting.xml to this path without asking.
    void setExportPath(std::filesystem::path path)
    {
        m_exportPath = std::move(path);
        m_chooseExportPath = nullptr;
    }
    // An installed copy asks through this each time, starting in the last folder used.
    void setExportChooser(SaveFileChooser chooser, std::filesystem::path startFolder);
    // Where Refresh and the watcher get the ports: ExtraSerialPorts, then the system's.
    vyrn::ops::PortSource& portSource() { return m_ports; }
    // Takes the watcher; its portsChanged updates the list (FollowPortChanges).
    void setPortWatcher(vyrn::ui::PortWatcher* watcher);
    const vyrn::config::RadarConfig& configuration() const { return m_config; }
    RadarDeviceHandle device() const { return m_connection.handle(); }

    // Window operations.
    void FillRangeChoices();
    void ShowConfigInControls();
    double ReadSelectedRange() const;
    void ReadControlsIntoConfig();
    void SyncPresetButtons();

    // Handlers of the buttons.
    void RefreshPorts();
    void ToggleConnection();
    void ApplyToDevice();
    void ExportSettings();
    // Opens the live view of the connected module (or raises the open one).
    void OpenLiveWindow();
    vyrn::ui::LiveWindow* liveWindow() const { return m_liveWindow; }
    // Plays a recording (`path`, or one the user picks) in a replay window of its own.
    void OpenRecording(const QString& path = {});
    vyrn::ui::ReplayWindow* replayWindow() const { return m_replayWindow; }
    // Asks which recording to open; an empty name cancels. Replaceable for tests.
    using OpenFileChooser = std::function<QString(QWidget* owner)>;
    void setRecordingChooser(OpenFileChooser chooser) { m_chooseRecording = std::move(chooser); }
    // Opens the production station (or raises the open one); it needs no connected module.
    void OpenStationWindow();
    // Opens what the module says of itself and the frames on the line (or raises it).
    void OpenModuleInformation();
    vyrn::ui::ModuleInfoDialog* moduleInformation() const { return m_moduleInfo; }
    // Opens the firmware update of the connected module (or raises the open one).
    void OpenFirmwareDialog();
    vyrn::ui::FirmwareDialog* firmwareDialog() const { return m_firmware; }
    // While a firmware update holds the module's line, the window's other operations wait.
    bool updatingFirmware() const { return m_updatingFirmware; }

    // While an apply runs (off the window's thread), and its end.
    bool applying() const { return m_applying; }
    // Ends the apply in progress as a second Ctrl-C ends vyrnctl's: within a second, the
    // module left as the outcome then says.
    void cancelApply();

    // Rebuilds the port list when the ports differ, keeping the selected port when it
    // is still there. Waits while connected (the list is disabled) until the disconnect.
    void FollowPortChanges();
    // Until the system's list first comes (on a thread, from the first show) the port
    // list holds only the ports known without it: the names given by hand.
    bool isPortListComplete() const { return m_portListComplete; }

    static MessagePresenter defaultMessagePresenter();
    static SaveFileChooser defaultSaveFileChooser();
    // The box the default presenter runs, wide enough for a port path in the cause.
    static std::unique_ptr<QMessageBox> makeMessageBox(QWidget* owner, const Message& message);

    // How often the window looks for a lost module while connected.
    static constexpr int kConnectionWatchMs = 1000;
    // Closing while the station runs: how long the modules in progress get to finish.
    static constexpr std::chrono::milliseconds kStationCloseLimit{20000};
    void setStationCloseLimit(std::chrono::milliseconds limit) { m_stationCloseLimit = limit; }

signals:
    // The port list holds the system's ports for the first time.
    void portListCompleted();
    // A step of the apply in progress was done (a write, or the read-back of one).
    void applyProgress(int done, int total);

public slots:
    // The program's version and the licences it is built under (MainWindowAbout.cpp).
    void ShowAbout();
    void accept() override {} // Enter applies through the default button instead
    // Escape cancels an apply in progress and does nothing else; only closing the window ends it.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void takeReplayValues(const vyrn::config::GateRow& levels, int delaySeconds);
    void arrangeControls();
    void initialise();
    void onPresetClicked(int preset);
    void onGateChanged(int controlId);
    void onRangeChosen();
    void onRestore();
    void enableGateBoxes(int rangeIndex);
    void setConnectedLook(bool connected);
    bool noticeLostModule(const QString& alsoFailed = {});
    bool finishEntries();
    std::int32_t readBox(const CDigitalEdit* box) const;
    void updatePresetTabStop();
    void updatePresetNote();
    int selectedRangeIndex() const;
    int checkedPreset() const;
    void closeLiveWindow();
    bool stationLetsClose();
    vyrn::ui::ModuleReturn reconnectForLiveView(const std::optional<RadarModuleIdentity>& watched);
    void takeLevelFromLiveView(int gate, int level);
    void updateLevelsNotice();
    void updateFileNotice();
    void showMessage(QMessageBox::Icon icon, int titleId, int textId, const QString& detail = {});
    void fillPortList(const std::vector<vyrn::ops::FoundPort>& ports);
    void followPortRound(const std::vector<vyrn::ops::FoundPort>& ports);
    void listSystemPortsInBackground();
    void takeSystemPorts(const std::vector<std::string>& names);
    void notePortListComplete();
    QString chosenPortPath() const;
    int defaultPortIndex() const;
    int lastPortIndex() const;
    void offerModuleValues();
    QString verifyApplied(const vyrn::ops::VerifyResult& verified, vyrn::ops::ApplyState left) const;
    vyrn::ops::ApplyOutcome runApply();
    void setApplyingLook(bool applying);
    void holdOperations(bool held);
    void holdForFirmware(bool held);

    vyrn::files::AppConfigDocument& m_settings;
    vyrn::config::RadarConfig m_config;
    vyrn::ops::ModuleConnection m_connection;
    MessagePresenter m_presentMessage;
    std::filesystem::path m_exportPath;
    SaveFileChooser m_chooseExportPath;
    std::filesystem::path m_lastExportFolder;
    vyrn::ops::PortSource m_ports;
    std::vector<vyrn::ops::FoundPort> m_shownPorts; // what the list holds, to tell whether a round differs
    vyrn::ui::PortWatcher* m_portWatcher = nullptr;
    bool m_portsChangedWhileConnected = false;
    bool m_portListComplete = false;   // a round with the system's list has filled it
    std::future<void> m_systemListing; // the first system's list, asked on a thread
    QString m_baseTitle;               // caption and version, without the port
    bool m_connected = false;          // the window shows the connected look
    QString m_openedPort;              // the port of that connection, for its messages
    int m_openedSpeed = 0;
    QTimer* m_connectionWatch = nullptr;
    std::vector<std::string> m_typedPorts; // typed into the port box in this session
    bool m_applying = false;
    std::atomic<bool> m_applyStop{false};
    bool m_closeAfterApply = false;   // closing waits for the cancelled apply's end
    bool m_closeAfterStation = false; // closing waits for the station's modules in progress
    std::chrono::milliseconds m_stationCloseLimit = kStationCloseLimit;
    QWidget* m_applyRow = nullptr; // progress and Cancel, shown while a slow apply runs
    QProgressBar* m_applyBar = nullptr;
    QPushButton* m_cancelApply = nullptr;
    QTimer* m_applyRowDelay = nullptr;
    QString m_lastPort;              // the path a module last answered on, as stored
    bool m_portChosenByUser = false; // a round keeps the user's choice, else prefers m_lastPort

    vyrn::ui::PortList* m_portList = nullptr;
    QPushButton* m_refresh = nullptr;
    QLineEdit* m_baudRate = nullptr;
    QPushButton* m_connect = nullptr;
    QComboBox* m_rangeList = nullptr;
    CDigitalEdit* m_delay = nullptr;
    QButtonGroup* m_presets = nullptr;
    std::array<QRadioButton*, vyrn::config::kPresetCount> m_presetButtons{};
    QGroupBox* m_gateGroup = nullptr;
    std::array<QLabel*, vyrn::device::protocol::kGateCount> m_gateLabels{};
    std::array<CDigitalEdit*, vyrn::device::protocol::kGateCount> m_gateBoxes{};
    QPushButton* m_restore = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_live = nullptr;
    QPointer<vyrn::ui::LiveWindow> m_liveWindow;
    QPointer<vyrn::ui::ReplayWindow> m_replayWindow;
    OpenFileChooser m_chooseRecording;
    QMenuBar* m_menuBar = nullptr;
    QPushButton* m_station = nullptr;
    QPointer<vyrn::ui::StationWindow> m_stationWindow;
    QPointer<vyrn::ui::ModuleInfoDialog> m_moduleInfo;
    QPointer<vyrn::ui::FirmwareDialog> m_firmware;
    bool m_updatingFirmware = false;
    bool m_closeAfterFirmware = false; // closing waits for the cancelled update's end
    QLabel* m_portLabel = nullptr;
    QLabel* m_baudLabel = nullptr;
    QLabel* m_rangeLabel = nullptr;
    QLabel* m_delayLabel = nullptr;
    QLabel* m_presetLabel = nullptr;
    QLabel* m_levelsNotice = nullptr; // shown while the levels are not calibrated
    QLabel* m_fileNotice = nullptr;   // shown while something of appConfig.xml is not used
};
