// SPDX-License-Identifier: Apache-2.0
// What the connected module says of itself, asked again on demand, and the raw frames on
// the window's line, for a support engineer to read and save.
#pragma once

#include "device/RadarDevice.h"
#include "operations/ModuleConnection.h"
#include "ui/window/ModuleInfoRows.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

class QFormLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vyrn::ui {

// The rows the identity has, in order; a field the module did not send has no row.
std::vector<ModuleInfoRow> moduleInfoRows(const RadarModuleIdentity& identity);

class ModuleInfoDialog : public QDialog
{
    Q_OBJECT

public:
    // Asks where to save the frame log, starting at `suggested`; empty when cancelled.
    using SaveChooser = std::function<std::filesystem::path(QWidget* owner, const std::filesystem::path& suggested)>;

    // `connection` is the window's, and outlives this dialog; its frame log is shown.
    ModuleInfoDialog(ops::ModuleConnection& connection, QWidget* parent = nullptr);
    ~ModuleInfoDialog() override;

    void setSaveChooser(SaveChooser chooser) { m_chooseSavePath = std::move(chooser); }
    // The port the connection was opened on, for the rows and the failure words.
    void setPort(const QString& port, int speed);

    // Shows what the connection holds of the module now ("Not connected" without one).
    void showIdentity();
    // Asks the module again through the connection; a failure is said under the rows.
    void readAgain();
    // While another operation holds the line (an apply on its thread), Read again waits.
    void setLineBusy(bool busy);
    // Writes the frames kept now; false with the cause shown when it could not.
    bool saveLog(const std::filesystem::path& path);

    QString statusText() const;
    QString logText() const;

signals:
    // The frames the log held when last looked at are on screen.
    void logShown();
    // Read again finished, with or without an answer.
    void identityRead(bool answered);

private:
    void showNewFrames();
    void chooseAndSave();
    void setStatus(const QString& text, bool failure);

    ops::ModuleConnection& m_connection;
    QString m_port;
    int m_speed = 0;
    std::uint64_t m_framesShown = 0;
    bool m_lineBusy = false;
    SaveChooser m_chooseSavePath;
    QFormLayout* m_rows = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_readAgain = nullptr;
    QPushButton* m_save = nullptr;
    QPlainTextEdit* m_log = nullptr;
};

} // namespace vyrn::ui
