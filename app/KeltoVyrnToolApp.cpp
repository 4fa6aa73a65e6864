#include "app/KeltoVyrnToolApp.h"

#include "files/AppConfigFile.h"
#include "app/QuitOnSignal.h"
#include "resources/AppIcon.h"
#include "support/SerialPortNames.h"
#include "ui/window/KeltoVyrnToolDlg.h"

namespace {

// The name the desktop sees: X11 WM_CLASS and the Wayland app id.
constexpr const char* kWindowClassName = "Kelto_VyrnTool";

} // namespace

CKeltoVyrnToolApp::CKeltoVyrnToolApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // Every window of the program, message boxes and the live view included, shows it.
    setWindowIcon(VyrnAppIcon());
}

bool CKeltoVyrnToolApp::PrepareStartup()
{
    // The system takes a while to list the serial ports; let it do so while the window is built.
    PrefetchSerialPortNames();
    return true;
}

bool CKeltoVyrnToolApp::InitInstance()
{
    OpenAppConfig();
    m_texts.install(g_xmlAppConfig.Root().FindChild("AppConfig").GetAttribute("Language"));
    setApplicationName(QString::fromLatin1(kWindowClassName));
    setDesktopFileName(QStringLiteral("com.kelto.VyrnTool")); // the installed .desktop and metainfo id
    {
        QuitOnSignal quitOnSignal;
        CKeltoVyrnToolDlg dialog;
        dialog.exec();
    }
    return false;
}
