// SPDX-License-Identifier: Apache-2.0
// The apply run off the window's thread: the window stays responsive, shows the steps and
// can cancel; nothing else touches the module's handle meanwhile.
#include "ui/window/KeltoVyrnToolDlg.h"

#include "config/ModuleParameters.h"
#include "ui/live/LiveWindow.h"
#include "ui/window/LabelledLists.h"
#include "ui/window/ModuleInfoDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <thread>
#include <vector>

using vyrn::config::kApplyWriteCount;
using vyrn::ops::applyAndVerify;
using vyrn::ops::ApplyChecks;
using vyrn::ops::ApplyOutcome;
using vyrn::ops::ParameterWrite;

namespace {

// The live window reads the same handle; while the apply has it, the live window neither
// reads, nor takes input, nor closes (closing puts the module back to basic reports). Held
// from outside, so whatever timers and notifiers it has are held alike.
class LiveWindowHold : public QObject
{
public:
    explicit LiveWindowHold(QWidget* live) : m_live(live)
    {
        if (!live)
            return;
        for (QSocketNotifier* notifier : live->findChildren<QSocketNotifier*>())
            if (notifier->isEnabled()) {
                notifier->setEnabled(false);
                m_notifiers.emplace_back(notifier);
            }
        for (QTimer* timer : live->findChildren<QTimer*>())
            if (timer->isActive()) {
                timer->stop();
                m_timers.emplace_back(timer);
            }
        live->setEnabled(false);
        live->installEventFilter(this);
    }
    ~LiveWindowHold() override
    {
        if (!m_live)
            return;
        m_live->removeEventFilter(this);
        m_live->setEnabled(true);
        for (const QPointer<QTimer>& timer : m_timers)
            if (timer)
                timer->start();
        for (const QPointer<QSocketNotifier>& notifier : m_notifiers)
            if (notifier)
                notifier->setEnabled(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_live && event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_live;
    std::vector<QPointer<QSocketNotifier>> m_notifiers;
    std::vector<QPointer<QTimer>> m_timers;
};

} // namespace

void CKeltoVyrnToolDlg::holdOperations(bool held)
{
    // What would start another operation waits; the boxes stay, their values are taken.
    for (QWidget* control : std::initializer_list<QWidget*>{m_refresh, m_connect, m_apply, m_export, m_restore, m_live, m_station})
        control->setEnabled(!held);
    // The menus reach the same operations, and Module information's Read again the same line.
    if (m_menuBar)
        m_menuBar->setEnabled(!held);
    if (m_moduleInfo)
        m_moduleInfo->setLineBusy(held);
    if (held) {
        m_portList->setEnabled(false);
        m_baudRate->setEnabled(false);
        m_connectionWatch->stop();
    } else {
        m_live->setEnabled(m_connected);
        m_portList->setEnabled(!m_connected);
        m_baudRate->setEnabled(!m_connected);
        if (m_connected)
            m_connectionWatch->start();
        else if (m_portsChangedWhileConnected)
            FollowPortChanges();
    }
}

void CKeltoVyrnToolDlg::setApplyingLook(bool applying)
{
    m_applying = applying;
    holdOperations(applying);
    if (m_firmware)
        m_firmware->setLineBusy(applying);
    if (applying) {
        m_applyBar->setRange(0, static_cast<int>(2 * kApplyWriteCount));
        m_applyBar->setValue(0);
        m_cancelApply->setEnabled(true);
        m_applyRowDelay->start();
    } else {
        m_applyRowDelay->stop();
        m_applyRow->hide();
    }
}

void CKeltoVyrnToolDlg::cancelApply()
{
    if (!m_applying)
        return;
    m_applyStop = true;
    m_cancelApply->setEnabled(false);
}

// Runs the one apply operation on a thread and the window's events until it ends.
ApplyOutcome CKeltoVyrnToolDlg::runApply()
{
    m_applyStop = false;
    setApplyingLook(true);
    ApplyOutcome result;
    {
        LiveWindowHold hold(m_liveWindow.data());
        QEventLoop loop;
        std::atomic<bool> done{false};
        std::atomic<int> steps{0};
        const auto step = [this, &steps] {
            const int now = ++steps;
            QMetaObject::invokeMethod(
                this,
                [this, now] {
                    if (!m_applying)
                        return;
                    m_applyBar->setValue(std::min(now, m_applyBar->maximum()));
                    emit applyProgress(m_applyBar->value(), m_applyBar->maximum());
                },
                Qt::QueuedConnection);
        };
        std::thread worker([&, config = m_config, handle = m_connection.handle()] {
            result = applyAndVerify(
                config, m_settings, handle, ApplyChecks{true, &m_applyStop},
                [&step](const ParameterWrite&, bool) { step(); },
                [&step](const ParameterWrite&) { step(); });
            done = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        // The program may be quitting, which ends every loop: the apply then ends at once too.
        if (!done)
            m_applyStop = true;
        worker.join();
    }
    setApplyingLook(false);
    return result;
}
