// SPDX-License-Identifier: Apache-2.0
// Ports announce themselves (DBT_DEVTYP_PORT) to every top-level window without asking;
// other devices at least change the device tree (DBT_DEVNODES_CHANGED).
#include "ui/window/PortWatcher.h"

#include <QCoreApplication>
#include <windows.h>
#include <dbt.h>

namespace vyrn::ui {

DeviceChangeFilter::DeviceChangeFilter(std::function<void()> onChange) : m_onChange(std::move(onChange))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

DeviceChangeFilter::~DeviceChangeFilter()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool DeviceChangeFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "windows_generic_MSG" || !message)
        return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_DEVICECHANGE)
        return false;
    switch (msg->wParam) {
    case DBT_DEVICEARRIVAL:
    case DBT_DEVICEREMOVECOMPLETE:
    case DBT_DEVNODES_CHANGED: m_onChange(); break;
    default: break;
    }
    return false; // the window's own handling goes on
}

} // namespace vyrn::ui
