// SPDX-License-Identifier: Apache-2.0
// Tells the window that serial ports may have come or gone (an adapter plugged in or
// pulled), so that its port list follows without Refresh.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace vyrn::ui {

class PortWatcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The watcher for this system's ports: device folders on Linux, a poll on Windows.
    static PortWatcher* forSystem(QObject* parent = nullptr);

signals:
    // Something changed; the window lists the ports again to see what.
    void portsChanged();
};

// Watches device folders with inotify (QFileSystemWatcher): no polling, and no new
// dependency. A plug-in changes several entries in a row (the tty node, then its udev
// links), so one quiet spell after the last change gives one signal.
class FolderPortWatcher : public PortWatcher
{
    Q_OBJECT

public:
    // The folders the system's ports and their stable names live in.
    static QStringList deviceFolders();
    static constexpr int kSettleMs = 300;

    explicit FolderPortWatcher(QStringList folders = deviceFolders(), QObject* parent = nullptr);

private:
    void watchFoldersThatExist();

    QStringList m_folders;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
};

// Asks for the port list now and then and signals when it differs from the last one (the
// first time, always). On
// Windows the list is a few registry reads, cheaper than a hidden window for
// WM_DEVICECHANGE, and it also sees ports of drivers that broadcast nothing.
class PollingPortWatcher : public PortWatcher
{
    Q_OBJECT

public:
    using Lister = std::function<std::vector<std::string>()>;
    static constexpr int kIntervalMs = 1500;

    explicit PollingPortWatcher(Lister lister, int intervalMs = kIntervalMs, QObject* parent = nullptr);

    // Asks now, as the next poll would.
    void poll();

private:
    Lister m_lister;
    bool m_polled = false;
    std::vector<std::string> m_last;
    QTimer* m_poll = nullptr;
};

// Windows: a device plugged in or pulled out (WM_DEVICECHANGE, which the system sends every
// top-level window) calls `onChange` at once, instead of at the next poll. Installed in the
// application while it lives.
class DeviceChangeFilter : public QAbstractNativeEventFilter
{
public:
    explicit DeviceChangeFilter(std::function<void()> onChange);
    ~DeviceChangeFilter() override;
    DeviceChangeFilter(const DeviceChangeFilter&) = delete;
    DeviceChangeFilter& operator=(const DeviceChangeFilter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> m_onChange;
};

} // namespace vyrn::ui
