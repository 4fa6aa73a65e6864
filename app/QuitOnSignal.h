// SPDX-License-Identifier: Apache-2.0
// Turns SIGINT and SIGTERM into an ordinary close of the windows, so that the window's
// own closing (which stores appConfig.xml) runs instead of the process just ending.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace vyrn::app {

class QuitOnSignal : public QObject
{
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace vyrn::app
