// The main configuration window: shows the RadarConfig in its controls, takes the user's
// edits back into it, and connects, applies and exports.
#pragma once

#include "config/RadarConfig.h"
#include "device/RadarDevice.h"
#include "ui/live/LiveWindow.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

class CDigitalEdit;
class CPortList;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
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
        QString detail;  // the cause, when there is one worth telling
        bool topmost;
    };
    using MessagePresenter = std::function<void(QWidget* owner, const Message& message)>;

    explicit CKeltoVyrnToolDlg(QWidget* parent = nullptr);
    ~CKeltoVyrnToolDlg() override;

    void setMessagePresenter(MessagePresenter presenter) { m_presentMessage = std::move(presenter); }
    void setExportPath(std::filesystem::path path) { m_exportPath = std::move(path); }
    const RadarConfig& configuration() const { return m_config; }
    RadarDeviceHandle device() const { return m_device; }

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
    LiveWindow* liveWindow() const { return m_liveWindow; }

    static MessagePresenter defaultMessagePresenter();
    // The box the default presenter runs, wide enough for a port path in the cause.
    static std::unique_ptr<QMessageBox> makeMessageBox(QWidget* owner, const Message& message);

    // How often the window looks for a lost module while connected.
    static constexpr int kConnectionWatchMs = 1000;

public slots:
    void accept() override {}  // Enter applies through the default button instead
    void reject() override {}  // Escape does nothing; only closing the window ends it

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void arrangeControls();
    void initialise();
    void onPresetClicked(int preset);
    void onGateChanged(int controlId);
    void onRangeChosen();
    void onRestore();
    void enableGateBoxes(int rangeIndex);
    void setConnectedLook(bool connected);
    bool noticeLostModule();
    void finishEntries();
    std::int32_t readBox(const CDigitalEdit* box) const;
    void updatePresetTabStop();
    int selectedRangeIndex() const;
    int checkedPreset() const;
    void closeLiveWindow();
    void showMessage(QMessageBox::Icon icon, int titleId, int textId, const QString& detail = {});

    RadarConfig m_config;
    RadarDeviceHandle m_device = nullptr;
    MessagePresenter m_presentMessage;
    std::filesystem::path m_exportPath;
    bool m_connected = false;      // the window shows the connected look
    QString m_openedPort;          // the port of that connection, for its messages
    int m_openedSpeed = 0;
    QTimer* m_connectionWatch = nullptr;

    CPortList* m_portList = nullptr;
    QPushButton* m_refresh = nullptr;
    QLineEdit* m_baudRate = nullptr;
    QPushButton* m_connect = nullptr;
    QComboBox* m_rangeList = nullptr;
    CDigitalEdit* m_delay = nullptr;
    QButtonGroup* m_presets = nullptr;
    std::array<QRadioButton*, kPresetCount> m_presetButtons{};
    QGroupBox* m_gateGroup = nullptr;
    std::array<QLabel*, kGateCount> m_gateLabels{};
    std::array<CDigitalEdit*, kGateCount> m_gateBoxes{};
    QPushButton* m_restore = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_live = nullptr;
    QPointer<LiveWindow> m_liveWindow;
    QLabel* m_portLabel = nullptr;
    QLabel* m_baudLabel = nullptr;
    QLabel* m_rangeLabel = nullptr;
    QLabel* m_delayLabel = nullptr;
    QLabel* m_presetLabel = nullptr;
};
