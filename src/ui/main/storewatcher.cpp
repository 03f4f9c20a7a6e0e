#include "ui/main/storewatcher.h"

#include <QFileInfo>

#include <utility>

namespace {
constexpr int kSettleMilliseconds = 300;
constexpr int kRetryMilliseconds = 500;
} // namespace

StoreWatcher::StoreWatcher(QObject* parent) : QObject(parent) {
    m_settled.setSingleShot(true);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& file) { settle(QFileInfo(file).absolutePath()); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &StoreWatcher::settle);
    connect(&m_settled, &QTimer::timeout, this, [this] {
        watchAgain();
        const QStringList folders = std::exchange(m_changed, {});
        emit changed(folders);
    });
}

void StoreWatcher::watch(const QStringList& files, const QStringList& folders) {
    QStringList paths;
    for (const QString& file : files)
        paths << file << QFileInfo(file).absolutePath();
    paths << folders;
    paths.removeDuplicates();
    if (paths == m_paths)
        return;
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    m_paths = paths;
    watchAgain();
}

void StoreWatcher::tellLater() {
    m_settled.start(kRetryMilliseconds);
}

void StoreWatcher::settle(const QString& folder) {
    if (!m_changed.contains(folder))
        m_changed.append(folder);
    m_settled.start(kSettleMilliseconds);
}

void StoreWatcher::watchAgain() {
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    for (const QString& path : std::as_const(m_paths)) {
        if (!watched.contains(path) && QFileInfo::exists(path))
            m_watcher.addPath(path);
    }
}
