// SPDX-License-Identifier: Apache-2.0
// The operator's station: the same station as `vyrnctl station`, writing the same log, shown
// as a tile per port. It reads the chosen Setting.xml and writes only its log.
#pragma once

#include "ui/station/StationBoard.h"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace vyrn::ui {

class StationTileWidget;

// What the operator chooses before Start.
struct StationChoice
{
    QString settingsPath;
    QString portsDir; // the fixture's folder of ports
    QString ports;    // or the ports, separated by spaces
    QString logPath;
    QString operatorName;
    QString batch;
    bool verify = false;
    QString firmwarePath; // an image every module is updated to first; empty: none
    QString database;     // empty: the log only
};

class StationWindow : public QDialog
{
    Q_OBJECT
public:
    // `toolVersion` goes into every record, as vyrnctl's goes into its own.
    explicit StationWindow(QString toolVersion, QWidget* parent = nullptr);
    // Waits for the modules in progress.
    ~StationWindow() override;

    void setChoice(const StationChoice& choice);
    StationChoice choice() const;
    // Where the choices are kept between starts: read now, written at each Start and when
    // the window closes. Without one nothing is kept.
    void keepChoicesIn(const std::filesystem::path& file);
    bool running() const { return m_thread.joinable(); }
    const StationBoard& board() const { return m_board; }
    QString statusText() const;

public slots:
    // Reads the settings, takes the log and the ports, and starts; says in the window why not.
    void start();
    // The station ends once the modules in progress are done.
    void stop();
    // As stop, but modules still in progress after `limit` are ended as a second Ctrl-C ends
    // vyrnctl's (recorded as failed, never left in configuration mode).
    void stopWithin(std::chrono::milliseconds limit);

signals:
    void boardChanged();
    void stationStopped();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Run;

    void buildControls();
    void showSettingsFile();
    void setStatus(const QString& text, bool problem);
    void setChoosing(bool choosing);
    void post(std::function<void()> change);
    void showBoard();
    void placeTiles();
    void finished();
    void storeChoice() const;

    const QString m_toolVersion;
    StationBoard m_board;
    std::unique_ptr<Run> m_run;
    std::thread m_thread;
    std::atomic<bool> m_stopAsked{false};
    std::atomic<bool> m_stopNow{false}; // ends the writes in progress
    bool m_closeWhenStopped = false;
    std::filesystem::path m_choiceFile;

    QLineEdit* m_settings = nullptr;
    QLabel* m_settingsHash = nullptr;
    QLineEdit* m_portsDir = nullptr;
    QLineEdit* m_ports = nullptr;
    QLineEdit* m_log = nullptr;
    QCheckBox* m_verify = nullptr;
    QLineEdit* m_operator = nullptr;
    QLineEdit* m_batch = nullptr;
    QLineEdit* m_firmware = nullptr;
    QList<QWidget*> m_choosers;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_passed = nullptr;
    QLabel* m_failed = nullptr;
    QLabel* m_noAnswer = nullptr;
    QLabel* m_notLogged = nullptr;
    QLabel* m_passedBefore = nullptr;
    QLineEdit* m_database = nullptr;
    QLabel* m_upload = nullptr; // what waits for the database, and what it last said
    long long m_waiting = 0;
    QString m_uploadNotice;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_tileArea = nullptr;
    QGridLayout* m_tileGrid = nullptr;
    QLabel* m_noPorts = nullptr;
    std::map<std::string, StationTileWidget*> m_tiles;
    QListWidget* m_rows = nullptr;
};

} // namespace vyrn::ui
