// SPDX-License-Identifier: Apache-2.0
// vyrntool is a GUI program on Windows: no console, so no console events. What stands for
// SIGTERM there is the session ending (log off, shut down): Windows asks each window first,
// and Qt turns that into commitDataRequest. The windows close then, as for a signal.
#include "app/QuitOnSignal.h"

#include <QApplication>
#include <QSessionManager>

namespace vyrn::app {

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent)
{
    connect(qApp, &QGuiApplication::commitDataRequest, this, [](QSessionManager&) { QApplication::closeAllWindows(); });
}

QuitOnSignal::~QuitOnSignal() = default;

} // namespace vyrn::app
