#include "app/KeltoVyrnToolApp.h"

#include "app/AppConfig.h"
#include "app/Language.h"
#include "ui/window/KeltoVyrnToolDlg.h"

#include <QLibraryInfo>
#include <QLocale>

namespace {

// The name the desktop sees: X11 WM_CLASS and the Wayland app id.
constexpr const char* kWindowClassName = "Kelto_VyrnTool";

} // namespace

CKeltoVyrnToolApp::CKeltoVyrnToolApp(int& argc, char** argv) : QApplication(argc, argv) {}

QString CKeltoVyrnToolApp::chooseInterfaceLanguage()
{
    const XMLNode root = g_xmlAppConfig.Root().FindChild("AppConfig");
    const std::string chosen = LocaleNameForLanguage(root.GetAttribute("Language"));
    const QString desktop = QLocale::system().uiLanguages().value(0);
    const bool chinese = LocaleWantsChinese(chosen.empty() ? desktop.toStdString() : chosen);

    removeTranslator(&m_texts);
    removeTranslator(&m_qtTexts);
    if (chinese) {
        if (m_texts.load(QStringLiteral(":/i18n/vyrntool_zh_CN.qm")))
            installTranslator(&m_texts);
        // Qt's own texts too (the OK of a message box), when the system has them.
        if (m_qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            installTranslator(&m_qtTexts);
    }
    return QString::fromStdString(chosen);
}

bool CKeltoVyrnToolApp::InitInstance()
{
    OpenAppConfig();
    chooseInterfaceLanguage();
    setApplicationName(QString::fromLatin1(kWindowClassName));
    setDesktopFileName(QString::fromLatin1(kWindowClassName));
    {
        CKeltoVyrnToolDlg dialog;
        dialog.exec();
    }
    return false;
}
