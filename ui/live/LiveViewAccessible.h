// SPDX-License-Identifier: Apache-2.0
// Inside ui/live only: the live view's face to a screen reader, installed by its first view.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace vyrn::ui {

QAccessibleInterface* liveViewAccessibleFactory(const QString& className, QObject* object);

} // namespace vyrn::ui
