#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

// Tells when entries come into a folder or leave it: a file created, deleted or renamed in or
// out. On Linux the watch asks the kernel for nothing about the files inside, so that watching a
// folder of a million files costs nothing: QFileSystemWatcher also asks for their attribute
// changes, and the kernel then walks every file of the folder it has cached, some 70 ms for a
// million, while the caller waits. Elsewhere QFileSystemWatcher serves.
class FolderWatch : public QObject {
    Q_OBJECT

public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;

    // Watches these folders (native paths) from now on, and no others. A folder that does not
    // exist, or went away, is watched once it is there at a later call.
    void watch(const QStringList& folders);

signals:
    void changed(const QString& folder);

private:
    struct Engine;
    std::unique_ptr<Engine> engine;
};
