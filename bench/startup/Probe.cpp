// SPDX-License-Identifier: Apache-2.0
// Start-up probe: the program's own start-up, or, built with BARE_DIALOG, a bare QDialog
// with the same Qt, or, with PLAIN_CONTROLS, a plain Qt dialog holding as many labels, boxes
// and buttons as the tool's window (what any window with text pays: the font database).
// Each prints its resident memory once the window is shown and then closes it.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

#if defined(BARE_DIALOG) || defined(PLAIN_CONTROLS)
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#else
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
#if defined(BARE_DIALOG) || defined(PLAIN_CONTROLS)
    QApplication app(argc, argv);
    ShownProbe probe;
    app.installEventFilter(&probe);
    QDialog dialog;
#ifdef PLAIN_CONTROLS
    auto* grid = new QGridLayout(&dialog);
    for (int row = 0; row < 17; ++row) {
        grid->addWidget(new QLabel(QStringLiteral("0.00-0.75 (m) Sensib.:")), row, 0);
        grid->addWidget(new QLineEdit(QStringLiteral("5")), row, 1);
    }
    grid->addWidget(new QComboBox, 17, 0);
    grid->addWidget(new QComboBox, 17, 1);
    for (int i = 0; i < 6; ++i)
        grid->addWidget(new QPushButton(QStringLiteral("Apply")), 18 + i, 0);
#endif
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
