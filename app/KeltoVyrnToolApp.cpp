// SPDX-License-Identifier: Apache-2.0
#include "app/KeltoVyrnToolApp.h"

#include "config/AppConfigRecord.h"
#include "files/AppConfigFile.h"
#include "files/AppConfigPlace.h"
#include "app/DesktopTheme.h"
#include "app/QuitOnSignal.h"
#include "resources/AppIcon.h"
#include "support/SerialPortNames.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/WindowTexts.h"

#include "support/System.h"

#include <QMessageBox>
#include <QStyleFactory>
#include <QTimer>
#include <cerrno>

using vyrn::app::QuitOnSignal;
using vyrn::config::appConfigLanguage;
using vyrn::config::readAppConfigLanguage;
using vyrn::files::AppConfigDocument;
using vyrn::files::AppConfigFolderProblem;
using vyrn::files::defaultAppConfigPath;
using vyrn::support::pathText;
using vyrn::ui::StationChoice;
using vyrn::ui::StationWindow;
namespace WindowText = vyrn::ui::WindowText;

namespace {

// The name the desktop sees: X11 WM_CLASS and the Wayland app id.
constexpr const char* kWindowClassName = "Kelto_VyrnTool";

} // namespace

CKeltoVyrnToolApp::CKeltoVyrnToolApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // Every window of the program, message boxes and the live view included, shows it.
    setWindowIcon(VyrnAppIcon());
    vyrn::app::followDesktopTheme();
}

namespace vyrn::app {

void followDesktopTheme()
{
    // A platform theme that gives a dark palette of its own is left to draw as it does.
    if (ui::paletteIsDark(QApplication::palette()) || !ui::desktopWantsDark(readDesktopHints()))
        return;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(ui::darkPalette());
}

} // namespace vyrn::app

bool CKeltoVyrnToolApp::InitInstance(const QString& replay)
{
    AppConfigDocument settings(defaultAppConfigPath());
    m_texts.install(appConfigLanguage(settings));
    ShowSettingsFolderProblem(settings);
    setApplicationName(QString::fromLatin1(kWindowClassName));
    setDesktopFileName(QStringLiteral("com.kelto.VyrnTool")); // the installed .desktop and metainfo id
    {
        QuitOnSignal quitOnSignal;
        CKeltoVyrnToolDlg dialog(settings);
        if (!replay.isEmpty())
            QTimer::singleShot(0, &dialog, [&dialog, replay] { dialog.OpenRecording(replay); });
        dialog.exec();
    }
    return false;
}

bool CKeltoVyrnToolApp::runStation(const StationChoice& choice, const QString& toolVersion)
{
    // Read, never opened: the station leaves appConfig.xml and its folder as they are.
    m_texts.install(readAppConfigLanguage(defaultAppConfigPath()).c_str());
    setApplicationName(QString::fromLatin1(kWindowClassName));
    setDesktopFileName(QStringLiteral("com.kelto.VyrnTool"));
    {
        QuitOnSignal quitOnSignal;
        StationWindow station(toolVersion);
        station.setChoice(choice);
        station.exec();
    }
    return false;
}

QString CKeltoVyrnToolApp::SettingsFolderProblemText(const AppConfigDocument& settings)
{
    const AppConfigFolderProblem& problem = settings.folderStatus();
    if (!problem.any())
        return {};
    const QString folder = QString::fromStdString(pathText(problem.path));
    const QString file = QString::fromStdString(pathText(settings.path()));
    if (problem.status.error == ENOTDIR)
        return QCoreApplication::translate("SettingsFolder",
                                           "%1 is a file, not a folder, so the application file %2 can neither be read "
                                           "nor saved. The tool runs with its defaults; move that file away "
                                           "so that your configuration is kept.")
            .arg(folder, file);
    return QCoreApplication::translate("SettingsFolder",
                                       "The folder %1 for the application file cannot be made: %2. The tool runs with "
                                       "its defaults and cannot save them.")
        .arg(folder, QString::fromStdString(problem.status.cause()));
}

void CKeltoVyrnToolApp::ShowSettingsFolderProblem(const AppConfigDocument& settings)
{
    const QString text = SettingsFolderProblemText(settings);
    if (text.isEmpty())
        return;
    // Before the window exists, so the box belongs to no window and is seen on its own.
    QMessageBox box(QMessageBox::Warning, WindowText::caption(), text, QMessageBox::Ok, nullptr);
    box.exec();
}
