// SPDX-License-Identifier: Apache-2.0
// The application: opens appConfig.xml, chooses the interface language and runs the main
// window, which is the program's only loop.
#pragma once

#include "ui/language/InterfaceTexts.h"
#include "ui/station/StationWindow.h"

#include <QApplication>

namespace vyrn::files {
class AppConfigDocument;
}

class CKeltoVyrnToolApp : public QApplication
{
public:
    CKeltoVyrnToolApp(int& argc, char** argv);

    // Runs the whole program; false, as there is nothing left to run afterwards.
    // `replay`: a recording the window opens at once.
    bool InitInstance(const QString& replay = {});
    // Runs the production station instead of the main window, with `choice` filled in. It
    // only reads appConfig.xml (for the language) and never writes it.
    bool runStation(const vyrn::ui::StationChoice& choice, const QString& toolVersion);

    // When appConfig.xml's folder cannot hold it (a file where ~/.config/vyrntool should be),
    // says so in a message box of its own, naming the path and the cause: the window then
    // runs with the defaults and can keep nothing. Shows nothing when the folder is fine.
    static void ShowSettingsFolderProblem(const vyrn::files::AppConfigDocument& settings);
    static QString SettingsFolderProblemText(const vyrn::files::AppConfigDocument& settings);

private:
    vyrn::ui::InterfaceTexts m_texts;
};
