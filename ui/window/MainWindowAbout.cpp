// SPDX-License-Identifier: Apache-2.0
// Help > About.
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/MainWindowParts.h"

#include "ui/window/AboutDialog.h"

#include <QCoreApplication>

using vyrn::ui::AboutDialog;
using vyrn::ui::mainwindow::programFileVersion;

// Gathers the version and the licences for the program's folder afresh on each call, then runs a
// stack-held modal dialog until the user closes it.
void CKeltoVyrnToolDlg::ShowAbout()
{
    AboutDialog about(programFileVersion(), AboutDialog::programLicences(QCoreApplication::applicationDirPath()), this);
    about.exec();
}
