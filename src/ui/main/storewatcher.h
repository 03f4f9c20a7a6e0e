#pragma once

#include "platform/folderwatch.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Tells when another program may have changed the index files the window shows, or what lies
// in the store's folders. A sync tool or an editor usually replaces a file by renaming another
// over it, which ends a watch on the file itself; the watch of its folder tells of that. Bursts
// of changes (a sync of many notes) are told once, after they settle.
class StoreWatcher : public QObject {
    Q_OBJECT

public:
    explicit StoreWatcher(QObject* parent = nullptr);

    // Watches these files and folders (native paths) from now on. A file replaced by another
    // renamed over it is watched again at the next change its folder tells of.
    void watch(const QStringList& files, const QStringList& folders);

signals:
    // Something in the watched files and folders changed; folders are those that changed, or
    // hold a file that did.
    void changed(const QStringList& folders);

private:
    void settle(const QString& folder);
    void watchAgain();

    QFileSystemWatcher m_files;
    FolderWatch m_folders;
    QTimer m_settled;
    QStringList m_fileList;
    QStringList m_folderList;
    QStringList m_changed;
};
