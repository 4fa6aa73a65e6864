// SPDX-License-Identifier: Apache-2.0
// Module → Firmware…: an image file chosen and set beside what the module says of itself,
// refused in words when it cannot go there, and the update run off the window's thread with
// its progress, Cancel and its end; "Update again" resumes an interrupted one.
#pragma once

#include "device/FirmwareImage.h"
#include "operations/FirmwareUpdate.h"
#include "operations/ModuleConnection.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vyrn::ui {

class FirmwareDialog : public QDialog
{
    Q_OBJECT

public:
    // Asks which image to open; an empty name cancels. Replaceable for tests.
    using OpenChooser = std::function<QString(QWidget* owner)>;

    // `connection` is the window's and outlives this dialog; while an update runs nothing
    // else may use it (lineHeld says when).
    explicit FirmwareDialog(ops::ModuleConnection& connection, QWidget* parent = nullptr);
    ~FirmwareDialog() override;

    void setImageChooser(OpenChooser chooser) { m_chooseImage = std::move(chooser); }
    // How long the module may take to come back after the activation; tests shorten the polls.
    // The speed the window opened the port at: how long the module's answers may take.
    void setLineSpeed(std::int32_t speed) { m_lineSpeed = speed; }
    void setUpdateOptions(std::chrono::milliseconds restartLimit, std::chrono::milliseconds pollInterval);

    // Reads and shows the image; false with the cause shown when it cannot be used.
    bool openImage(const QString& path);
    // Shows what the connection holds of the module now, and whether the image fits it.
    void showModule();
    // While another operation holds the line (an apply on its thread), Update waits.
    void setLineBusy(bool busy);
    // Starts the update when the image fits the connected module.
    void startUpdate();
    // Stops the update as a second Ctrl-C stops vyrnctl's: the module keeps what it took.
    void cancelUpdate();

    bool running() const { return m_worker.joinable(); }
    QString checkText() const;
    QString resultText() const;
    QString progressText() const;

signals:
    // An update holds the module's line (true) or let it go (false).
    void lineHeld(bool held);
    // The progress shown changed: body bytes the module holds of `length`.
    void progressShown(std::uint32_t offset, std::uint32_t length);
    // The update ended; its end is shown.
    void updateEnded(vyrn::ops::FirmwareOutcome outcome);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void chooseImage();
    void showImage();
    void showCheck();
    // Why the image cannot go to the module now, in words; empty when it can.
    QString refusal() const;
    void takeProgress();
    void finish();
    void setButtons();

    ops::ModuleConnection& m_connection;
    OpenChooser m_chooseImage;
    std::shared_ptr<const device::firmware::ImageFile> m_image;
    QString m_imagePath;
    std::int32_t m_lineSpeed = 0;
    std::chrono::milliseconds m_restartLimit{5000};
    std::chrono::milliseconds m_pollInterval{100};

    // The update's thread and what it hands over.
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_progressPosted{false};
    std::atomic<int> m_step{0};
    std::atomic<std::uint32_t> m_offset{0};
    std::atomic<std::uint32_t> m_length{0};
    ops::FirmwareUpdateResult m_result; // written by the thread, read once it is joined
    bool m_closeWhenDone = false;
    bool m_lineBusy = false;
    bool m_offerAgain = false; // the last update was interrupted: the next one resumes
    std::chrono::steady_clock::time_point m_sendingSince;
    std::uint32_t m_sendingFrom = 0;
    bool m_sending = false;

    QLineEdit* m_path = nullptr;
    QPushButton* m_choose = nullptr;
    QFormLayout* m_imageRows = nullptr;
    QFormLayout* m_moduleRows = nullptr;
    QLabel* m_check = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_outcome = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace vyrn::ui
