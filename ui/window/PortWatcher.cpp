// SPDX-License-Identifier: Apache-2.0
#include "ui/window/PortWatcher.h"

#include "support/SerialPortNames.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <memory>

namespace vyrn::ui {

// Two sources of change lead to the same portsChanged signal: folder events that restart a
// single-shot timer, or a repeated listing compared with the last one kept. forSystem chooses
// between them at compile time, and both begin watching in their constructors.
QStringList FolderPortWatcher::deviceFolders()
{
    return {QStringLiteral("/dev"), QStringLiteral("/dev/serial"), QStringLiteral("/dev/serial/by-id")};
}

FolderPortWatcher::FolderPortWatcher(QStringList folders, QObject* parent)
    : PortWatcher(parent), m_folders(std::move(folders)), m_watcher(new QFileSystemWatcher(this)),
      m_settle(new QTimer(this))
{
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    // Each event restarts the running timer: changes at 0, 100 and 250 ms give one signal, at
    // about 550 ms.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_settle, &QTimer::timeout, this, [this] {
        // /dev/serial/by-id exists only while some adapter is plugged in: watch it
        // again once it is back.
        watchFoldersThatExist();
        emit portsChanged();
    });
    watchFoldersThatExist();
}

void FolderPortWatcher::watchFoldersThatExist()
{
    // A deleted folder drops out of directories(), so it is added again here once it is back.
    const QStringList watched = m_watcher->directories();
    for (const QString& folder : m_folders) {
        if (!watched.contains(folder) && QFileInfo(folder).isDir())
            m_watcher->addPath(folder);
    }
}

PortWatcher* PortWatcher::forSystem(QObject* parent)
{
#ifdef _WIN32
    auto* watcher = new PollingPortWatcher(support::systemPortNames, PollingPortWatcher::kIntervalMs, parent);
    auto filter = std::make_shared<DeviceChangeFilter>([watcher] { watcher->poll(); });
    // The filter goes with the watcher.
    connect(watcher, &QObject::destroyed, [filter]() mutable { filter.reset(); });
    return watcher;
#else
    return new FolderPortWatcher(FolderPortWatcher::deviceFolders(), parent);
#endif
}

PollingPortWatcher::PollingPortWatcher(Lister lister, int intervalMs, QObject* parent)
    : PortWatcher(parent), m_lister(std::move(lister)), m_poll(new QTimer(this))
{
    m_poll->setInterval(intervalMs);
    connect(m_poll, &QTimer::timeout, this, &PollingPortWatcher::poll);
    m_poll->start();
}

void PollingPortWatcher::poll()
{
    std::vector<std::string> now = m_lister();
    // Not asked at construction, where it would hold up the window: the first poll has
    // no list of its own to compare with, and lets the window compare with what it shows.
    if (m_polled && now == m_last)
        return;
    m_polled = true;
    m_last = std::move(now);
    emit portsChanged();
}

} // namespace vyrn::ui
