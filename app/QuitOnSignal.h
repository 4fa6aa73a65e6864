// SPDX-License-Identifier: Apache-2.0
// Turns SIGINT and SIGTERM into an ordinary close of the windows, so that the window's
// own closing (which stores appConfig.xml) runs instead of the process just ending.
#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace vyrn::support {
class CloseRequestWatch;
}

namespace vyrn::app {

class QuitOnSignal : public QObject
{
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    QSocketNotifier* m_notifier = nullptr;
    std::unique_ptr<support::CloseRequestWatch> m_closeRequests; // an installer's, on Windows
};

} // namespace vyrn::app
