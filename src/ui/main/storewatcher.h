#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Tells when another program may have changed the index files the window shows. A sync tool
// or an editor usually replaces a file by renaming another over it, which ends a watch on the
// file itself, so the folders that hold the files are watched as well. Bursts of changes (a
// sync of many notes) are told once, after they settle.
class StoreWatcher : public QObject {
    Q_OBJECT

public:
    explicit StoreWatcher(QObject* parent = nullptr);

    // Watches these files and folders (native paths) and the files' folders from now on.
    void watch(const QStringList& files, const QStringList& folders = {});
    // Tells of the last change again a little later: for a listener that cannot take it now.
    void tellLater();

signals:
    // Something in the watched files and folders changed; folders are those that changed, or
    // hold a file that did.
    void changed(const QStringList& folders);

private:
    void settle(const QString& folder);
    void watchAgain();

    QFileSystemWatcher m_watcher;
    QTimer m_settled;
    QStringList m_paths;
    QStringList m_changed;
};
