// SPDX-License-Identifier: Apache-2.0
// vyrntool is a GUI program on Windows: no console, so no console events. What stands for
// SIGTERM there is the session ending (log off, shut down): Windows asks each window first,
// and Qt turns that into commitDataRequest. The windows close then, as for a signal, and so
// they do when an installer or uninstaller asks the program to make way.
#include "app/QuitOnSignal.h"

#include "support/RunningMark.h"

#include <QApplication>
#include <QSessionManager>

namespace vyrn::app {

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent)
{
    connect(qApp, &QGuiApplication::commitDataRequest, this, [](QSessionManager&) { QApplication::closeAllWindows(); });
    // Called on the watch's thread: the windows close on the window's own.
    m_closeRequests = std::make_unique<support::CloseRequestWatch>([this] {
        QMetaObject::invokeMethod(
            this, [] { QApplication::closeAllWindows(); }, Qt::QueuedConnection);
    });
}

QuitOnSignal::~QuitOnSignal() = default;

} // namespace vyrn::app
