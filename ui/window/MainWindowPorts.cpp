// SPDX-License-Identifier: Apache-2.0
// The port list: what it holds, how it follows the system, which path Connect opens.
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
#include "support/ComPortNumber.h"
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
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <optional>

using vyrn::ops::FoundPort;
using vyrn::support::describedPort;
using vyrn::ops::portPath;
using vyrn::ui::PortList;
using vyrn::ui::mainwindow::kPortPathRole;
namespace PortListText = vyrn::ui::mainwindow::PortListText;

// ---- connection, apply, export ---------------------------------------------------------

void CKeltoVyrnToolDlg::RefreshPorts()
{
    noticeLostModule();
    fillPortList(m_ports.gather().ports);
    // While connected the list names the port in use, whatever else the system lists.
    const int connected = m_connected ? m_portList->findData(m_openedPort, kPortPathRole) : -1;
    m_portList->setCurrentIndex(connected >= 0 ? connected : (m_portList->count() > 0 ? 0 : -1));
    notePortListComplete();
}

// The lister runs on the thread; the round, which reads the application file and the
// window's own lists, runs on the window's thread when the answer comes.
void CKeltoVyrnToolDlg::listSystemPortsInBackground()
{
    m_systemListing = std::async(std::launch::async, [this, lister = m_ports.systemPorts()] {
        std::vector<std::string> names = lister ? lister() : std::vector<std::string>{};
        QMetaObject::invokeMethod(
            this, [this, names = std::move(names)] { takeSystemPorts(names); }, Qt::QueuedConnection);
    });
}

void CKeltoVyrnToolDlg::takeSystemPorts(const std::vector<std::string>& names)
{
    if (m_portListComplete)
        return; // a Refresh or a watcher's round has asked the system since, and is newer
    if (m_connected || m_applying) {
        m_portsChangedWhileConnected = true; // as a watcher's round: at the disconnect or the apply's end
        return;
    }
    followPortRound(m_ports.gather(names).ports);
}

void CKeltoVyrnToolDlg::notePortListComplete()
{
    if (m_portListComplete)
        return;
    m_portListComplete = true;
    emit portListCompleted();
}

void CKeltoVyrnToolDlg::fillPortList(const std::vector<FoundPort>& ports)
{
    m_shownPorts = ports;
    m_portList->clear();
    const QString marker = PortListText::absentMarker();
    for (const FoundPort& port : ports) {
        QString name = QString::fromStdString(port.name);
        // "COM5 — USB Serial Port (FTDI)": the device manager's words, on Windows.
        if (const std::string description = describedPort(port.name); !description.empty())
            name += QStringLiteral(" \u2014 ") + QString::fromStdString(description);
        m_portList->addItem(port.absent ? name + marker : name);
        const int index = m_portList->count() - 1;
        m_portList->setItemData(index, QString::fromStdString(portPath(port.name)), kPortPathRole);
        // Still selectable: Connect then says plainly that the port is not there.
        if (port.absent) {
            m_portList->setItemData(index, marker, PortList::kMarkerRole);
            m_portList->setItemData(index, m_portList->palette().color(QPalette::Disabled, QPalette::Text),
                                    Qt::ForegroundRole);
            m_portList->setItemData(index, PortListText::absentTip(), Qt::ToolTipRole);
        }
    }
    int widest = 0;
    for (int i = 0; i < m_portList->count(); ++i)
        widest = std::max(widest, m_portList->fontMetrics().horizontalAdvance(m_portList->itemText(i)));
    m_portList->view()->setMinimumWidth(widest + 24);
}

void CKeltoVyrnToolDlg::FollowPortChanges()
{
    // A round reads the application file, which an apply in progress writes on its thread.
    if (m_connected || m_applying) {
        m_portsChangedWhileConnected = true;
        return;
    }
    m_portsChangedWhileConnected = false;
    followPortRound(m_ports.gather().ports);
}

void CKeltoVyrnToolDlg::followPortRound(const std::vector<FoundPort>& ports)
{
    if (ports != m_shownPorts) { // most changes in /dev are not serial ports: leave the list (and an open popup) alone
        const QVariant selected = m_portList->currentData(kPortPathRole);
        // A path being typed is the user's: the new list does not take it away.
        QLineEdit* edit = m_portList->lineEdit();
        const int index = m_portList->currentIndex();
        const bool typing = index < 0 ? !edit->text().isEmpty() : edit->text() != m_portList->itemText(index);
        const QString typed = edit->text();
        const int cursor = edit->cursorPosition();
        fillPortList(ports);
        // Until the user picks one, the port a module last answered on is chosen once it is there.
        const int last = m_portChosenByUser ? -1 : lastPortIndex();
        const int keep = last >= 0 ? last : selected.isValid() ? m_portList->findData(selected, kPortPathRole)
                                                               : -1;
        m_portList->setCurrentIndex(keep >= 0 ? keep : (m_portList->count() > 0 ? 0 : -1));
        if (typing) {
            edit->setText(typed);
            edit->setCursorPosition(cursor);
        }
    }
    notePortListComplete();
}

// The port a module last answered on when it is listed, else the first.
int CKeltoVyrnToolDlg::defaultPortIndex() const
{
    const int last = lastPortIndex();
    return last >= 0 ? last : (m_portList->count() > 0 ? 0 : -1);
}

// Where the list holds that port and it is there now; -1 otherwise.
int CKeltoVyrnToolDlg::lastPortIndex() const
{
    const int last = m_lastPort.isEmpty() ? -1 : m_portList->findData(m_lastPort, kPortPathRole);
    return last >= 0 && !m_portList->itemData(last, PortList::kMarkerRole).isValid() ? last : -1;
}

// The path to open: the chosen entry's, or the text typed into the box as it is.
QString CKeltoVyrnToolDlg::chosenPortPath() const
{
    const QString text = m_portList->currentText().trimmed();
    const int index = m_portList->currentIndex();
    if (index >= 0 && m_portList->itemText(index) == m_portList->currentText())
        return m_portList->itemData(index, kPortPathRole).toString();
    const int listed = m_portList->findText(text);
    return listed >= 0 ? m_portList->itemData(listed, kPortPathRole).toString() : text;
}
