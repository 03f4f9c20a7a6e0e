/*
 * Gathers bursts of file and folder changes into one signal. Each change notes its folder and
 * restarts a single-shot timer; when that runs out, the watches are renewed and the folders are
 * sent together.
 */
#include "ui/main/storewatcher.h"

#include <QFileInfo>

#include <utility>

namespace {
constexpr int kSettleMilliseconds = 300;
} // namespace

StoreWatcher::StoreWatcher(QObject* parent) : QObject(parent) {
    m_settled.setSingleShot(true);
    connect(&m_files, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& file) { settle(QFileInfo(file).absolutePath()); });
    connect(&m_folders, &FolderWatch::changed, this, &StoreWatcher::settle);
    connect(&m_settled, &QTimer::timeout, this, [this] {
        watchAgain();
        // Emptied before the signal, so that changes arriving while receivers work start a new
        // list.
        const QStringList folders = std::exchange(m_changed, {});
        emit changed(folders);
    });
}

void StoreWatcher::watch(const QStringList& files, const QStringList& folders) {
    if (files != m_fileList) {
        const QStringList watched = m_files.files();
        if (!watched.isEmpty())
            m_files.removePaths(watched);
        m_fileList = files;
    }
    m_folderList = folders;
    watchAgain();
}

void StoreWatcher::settle(const QString& folder) {
    if (!m_changed.contains(folder))
        m_changed.append(folder);
    // Restarts the wait: changes at 0 and 200 ms are told at 500 ms.
    m_settled.start(kSettleMilliseconds);
}

void StoreWatcher::watchAgain() {
    const QStringList watched = m_files.files();
    for (const QString& file : std::as_const(m_fileList)) {
        // A replaced file drops out of the watcher's list, and a missing one cannot be added until
        // it exists again.
        if (!watched.contains(file) && QFileInfo::exists(file))
            m_files.addPath(file);
    }
    m_folders.watch(m_folderList);
}
