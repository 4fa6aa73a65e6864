// Start-up probe: the program's own start-up (or, built with BARE_DIALOG, a bare QDialog
// with the same Qt), which prints the time and resident memory once the window is shown
// and then closes it.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

#ifndef BARE_DIALOG
#include "app/KeltoVyrnToolApp.h"
#endif

namespace {

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Reports once the first dialog has been shown and painted, then ends it.
class ShownProbe : public QObject
{
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(object);
        if (!m_reported && dialog && event->type() == QEvent::Show) {
            m_reported = true;
            QTimer::singleShot(0, dialog, [dialog] {
                std::printf("shown %ld\n", residentKiB());
                std::fflush(stdout);
                dialog->done(QDialog::Rejected);
            });
        }
        return false;
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv)
{
#ifdef BARE_DIALOG
    QApplication app(argc, argv);
    ShownProbe probe;
    app.installEventFilter(&probe);
    QDialog dialog;
    dialog.exec();
#else
    CKeltoVyrnToolApp::PrepareStartup();
    CKeltoVyrnToolApp app(argc, argv);
    ShownProbe probe;
    app.installEventFilter(&probe);
    app.InitInstance();
#endif
    return 0;
}
