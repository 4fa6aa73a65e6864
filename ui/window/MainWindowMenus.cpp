// SPDX-License-Identifier: Apache-2.0
// The main window's menu bar.
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/MainWindowParts.h"

#include <QAction>
#include <QCoreApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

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
}
