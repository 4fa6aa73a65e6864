// Takes pictures of the main window as a person sees it: run under a real X server
// (Xvfb), so that the balloon, a window of its own, is in the picture too.
//   window-shots --language ENG|CHS [--balloon] --out FILE.png [--config DIR]
#include "files/AppConfigFile.h"
#include "ui/language/InterfaceTexts.h"
#include "ui/window/KeltoVyrnToolDlg.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addOption({QStringLiteral("language"), QStringLiteral("ENG or CHS"), QStringLiteral("code"), QStringLiteral("ENG")});
    options.addOption({QStringLiteral("balloon"), QStringLiteral("type an out-of-bound delay and leave the box")});
    options.addOption({QStringLiteral("out"), QStringLiteral("PNG file to write"), QStringLiteral("file")});
    options.addOption({QStringLiteral("config"), QStringLiteral("folder for appConfig.xml"), QStringLiteral("dir"), QStringLiteral(".")});
    options.process(app);

    OpenAppConfig(std::filesystem::path(options.value(QStringLiteral("config")).toStdString()) / "appConfig.xml");
    InterfaceTexts texts;
    texts.install(options.value(QStringLiteral("language")).toLatin1().constData());

    CKeltoVyrnToolDlg window;
    window.setMessagePresenter([](QWidget*, const CKeltoVyrnToolDlg::Message&) {});
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    if (options.isSet(QStringLiteral("balloon"))) {
        auto* delay = window.findChild<QLineEdit*>(QStringLiteral("edit1016"));
        delay->setFocus();
        delay->selectAll();
        QTest::keyClicks(delay, QStringLiteral("99"));
        QTest::keyClick(delay, Qt::Key_Tab);
    }
    QTest::qWait(400);

    // The window's frame and the balloon beside it, cut from the screen.
    const QRect area = window.frameGeometry().adjusted(-8, -8, 260, 80);
    const QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (!shot.save(options.value(QStringLiteral("out")))) {
        std::fprintf(stderr, "window-shots: cannot write %s\n", qPrintable(options.value(QStringLiteral("out"))));
        return 1;
    }
    return 0;
}
