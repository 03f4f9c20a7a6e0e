#pragma once

#include <QString>
#include <QStringList>

// Which files of one folder were written, replaced, created or removed since the last time it
// was asked, by name, as the kernel tells them; for a reader that keeps what it read of the
// files and must know what to read again. The kernel queues a change before the call that
// made it returns, so a change made before take() is among what it tells.
//
// Only where every change reaches this computer's kernel can the watch tell all of them: on
// Linux, on a file system of this computer. Elsewhere (a network share, whose files another
// computer changes, or a system without such a watch) it tells nothing, and the reader looks at
// every file itself. A watch belongs to the thread that made it.
class FolderChanges {
public:
    // Watches a folder (native path) from now on.
    explicit FolderChanges(const QString& folder);
    ~FolderChanges();
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    struct Told {
        // What was told cannot be all: the kernel lost count, the folder went away or was
        // replaced, or nothing is watched. Every file may have changed.
        bool everything = false;
        QStringList names;
    };
    // The changes since the last call, or since the watch began.
    Told take();

private:
    void begin();

    QString m_folder;
    int m_watch = -1;
    bool m_lost = false;
};
