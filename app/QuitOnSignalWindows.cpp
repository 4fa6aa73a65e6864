// SPDX-License-Identifier: Apache-2.0
// vyrntool is a GUI program on Windows: no console, so no console events. What stands for
// SIGTERM there is the session ending (log off, shut down): Windows asks each window first,
// and Qt turns that into commitDataRequest. The windows close then, as for a signal, and so
// they do when an installer or uninstaller asks the program to make way.
#include "app/QuitOnSignal.h"

#include "support/RunningMark.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>
#include <QWinEventNotifier>

namespace vyrn::app {

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent)
{
    connect(qApp, &QGuiApplication::commitDataRequest, this, [](QSessionManager&) { QApplication::closeAllWindows(); });
    for (void* event : support::closeRequests()) {
        auto* notifier = new QWinEventNotifier(event, this);
        // The event stays set until the installer clears it, and may be set before the window
        // is there: asked again after a pause, not in a busy loop.
        connect(notifier, &QWinEventNotifier::activated, this, [notifier] {
            notifier->setEnabled(false);
            QApplication::closeAllWindows();
            QTimer::singleShot(200, notifier, [notifier] { notifier->setEnabled(true); });
        });
    }
}

QuitOnSignal::~QuitOnSignal() = default;

} // namespace vyrn::app
