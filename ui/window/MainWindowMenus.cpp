// SPDX-License-Identifier: Apache-2.0
// The main window's menu bar: what the buttons do, reachable from the keyboard by mnemonic,
// and the module's information, which has no button.
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/MainWindowParts.h"

#include "ui/window/ModuleInfoDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

using vyrn::ui::FirmwareDialog;
using vyrn::ui::ModuleInfoDialog;

namespace {

QString menuText(const char* text) { return QCoreApplication::translate("MainWindowMenus", text); }

} // namespace

void CKeltoVyrnToolDlg::buildMenus()
{
    // Above the client area, outside the layout's rows: the controls keep their arrangement.
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("mainMenuBar"));
    layout()->setMenuBar(m_menuBar);

    QMenu* file = m_menuBar->addMenu(menuText("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction* replay = file->addAction(menuText("&Open recording…"), this, [this] { OpenRecording(); });
    replay->setObjectName(QStringLiteral("openRecordingAction"));
    QAction* exportAction = file->addAction(menuText("&Export…"), this, &CKeltoVyrnToolDlg::ExportSettings);
    exportAction->setObjectName(QStringLiteral("exportAction"));
    file->addSeparator();
    QAction* quit = file->addAction(menuText("&Quit"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q)); // the platform's own Quit key is not everywhere
    quit->setShortcutContext(Qt::WindowShortcut);
    addAction(quit); // Ctrl+Q works without opening the menu

    QMenu* module = m_menuBar->addMenu(menuText("&Module"));
    module->setObjectName(QStringLiteral("moduleMenu"));
    QAction* connection = module->addAction(QString(), this, &CKeltoVyrnToolDlg::ToggleConnection);
    connection->setObjectName(QStringLiteral("connectAction"));
    QAction* information = module->addAction(menuText("Module &information…"), this, &CKeltoVyrnToolDlg::OpenModuleInformation);
    information->setObjectName(QStringLiteral("moduleInformationAction"));
    QAction* firmware = module->addAction(menuText("&Firmware…"), this, &CKeltoVyrnToolDlg::OpenFirmwareDialog);
    firmware->setObjectName(QStringLiteral("firmwareAction"));
    module->addSeparator();
    QAction* live = module->addAction(menuText("&Live view…"), this, &CKeltoVyrnToolDlg::OpenLiveWindow);
    live->setObjectName(QStringLiteral("liveAction"));
    QAction* station = module->addAction(menuText("&Station…"), this, &CKeltoVyrnToolDlg::OpenStationWindow);
    station->setObjectName(QStringLiteral("stationAction"));

    QMenu* help = m_menuBar->addMenu(menuText("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction* about = help->addAction(menuText("&About…"), this, &CKeltoVyrnToolDlg::ShowAbout);
    about->setObjectName(QStringLiteral("aboutAction"));

    // The menu says what the buttons say at the moment it opens.
    const auto follow = [this, connection, live] {
        connection->setText(m_connected ? menuText("&Disconnect") : menuText("&Connect"));
        live->setEnabled(m_live->isEnabled());
    };
    follow();
    connect(module, &QMenu::aboutToShow, this, follow);
}

void CKeltoVyrnToolDlg::OpenModuleInformation()
{
    if (!m_moduleInfo) {
        m_moduleInfo = new ModuleInfoDialog(m_connection, this);
        m_moduleInfo->setAttribute(Qt::WA_DeleteOnClose);
        m_moduleInfo->setFont(font());
    }
    m_moduleInfo->setPort(m_connected ? m_openedPort : QString(), m_openedSpeed);
    m_moduleInfo->show();
    m_moduleInfo->raise();
    m_moduleInfo->activateWindow();
}

void CKeltoVyrnToolDlg::OpenFirmwareDialog()
{
    if (!m_firmware) {
        // Kept when closed: opened again it shows the image chosen and how its last update ended.
        m_firmware = new FirmwareDialog(m_connection, this);
        m_firmware->setFont(font());
        connect(m_firmware, &FirmwareDialog::lineHeld, this, &CKeltoVyrnToolDlg::holdForFirmware);
    }
    m_firmware->setLineSpeed(m_openedSpeed);
    m_firmware->showModule();
    m_firmware->show();
    m_firmware->raise();
    m_firmware->activateWindow();
}

void CKeltoVyrnToolDlg::holdForFirmware(bool held)
{
    if (held) {
        // The module restarts on its new firmware: the live view does not outlive that.
        closeLiveWindow();
    }
    m_updatingFirmware = held;
    holdOperations(held);
    if (held)
        return;
    // A module lost on the way (a power cut) is said once, and the window disconnects.
    if (!noticeLostModule() && m_moduleInfo)
        m_moduleInfo->showIdentity();
    if (m_closeAfterFirmware) {
        m_closeAfterFirmware = false;
        close();
    }
}
