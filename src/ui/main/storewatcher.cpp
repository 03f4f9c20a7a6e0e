#include "ui/main/storewatcher.h"

#include <QFileInfo>

namespace {
constexpr int kSettleMilliseconds = 300;
constexpr int kRetryMilliseconds = 500;
} // namespace

StoreWatcher::StoreWatcher(QObject* parent) : QObject(parent) {
    m_settled.setSingleShot(true);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &StoreWatcher::settle);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &StoreWatcher::settle);
    connect(&m_settled, &QTimer::timeout, this, [this] {
        watchAgain();
        emit changed();
    });
}

void StoreWatcher::watch(const QStringList& files) {
    QStringList paths;
    for (const QString& file : files)
        paths << file << QFileInfo(file).absolutePath();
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

void StoreWatcher::settle() {
    m_settled.start(kSettleMilliseconds);
}

void StoreWatcher::watchAgain() {
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    for (const QString& path : std::as_const(m_paths)) {
        if (!watched.contains(path) && QFileInfo::exists(path))
            m_watcher.addPath(path);
    }
}
