// SPDX-License-Identifier: Apache-2.0
// Linux has no such message: FolderPortWatcher sees the device folders change.
#include "ui/window/PortWatcher.h"

namespace vyrn::ui {

DeviceChangeFilter::DeviceChangeFilter(std::function<void()> onChange) : m_onChange(std::move(onChange))
{
}

DeviceChangeFilter::~DeviceChangeFilter() = default;

bool DeviceChangeFilter::nativeEventFilter(const QByteArray&, void*, qintptr*)
{
    return false;
}

} // namespace vyrn::ui
