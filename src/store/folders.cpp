#include "store/folders.h"

#include "platform/failure.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "store/indexfiles.h"
#include "store/paths.h"
#include "store/state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

namespace {
// A group folder being removed is first renamed to this prefix and a random number: no group
// can have such a name, so no group takes over a folder whose removal was cut short.
const QString kRemovalPrefix = QStringLiteral(" removing ");

bool isLink(const QFileInfo& info) {
    return info.isSymLink() || info.isJunction();
}

void removeFile(const QString& path) {
    if (QFile::remove(path))
        return;
#ifdef Q_OS_WIN
    // A read-only file cannot be deleted on Windows until it is made writable. Elsewhere a
    // file's mode does not stop its removal, and changing it would reach every hard link.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    QFile::remove(path);
#endif
}

void removeTree(const QString& folder, const RemovalProgress& progress = {}) {
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    qsizetype removed = 0;
    if (progress)
        progress(removed, entries.size());
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (!isLink(entry) && entry.isDir()) {
            removeTree(path);
        } else {
            removeFile(path);
        }
        if (progress)
            progress(++removed, entries.size());
    }
    QDir().rmdir(folder);
}

QString asideName() {
    return kRemovalPrefix +
           QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
}

// Deletes what a removal cut short left behind.
void finishGroupRemovals() {
    const QFileInfoList entries =
        QDir(nativePath(notesFolder()))
            .entryInfoList({kRemovalPrefix + QLatin1Char('*')},
                           QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (!isLink(entry))
            removeTree(entry.absoluteFilePath());
    }
}

// Throws a Failure unless the group's folder exists as a folder (a link is refused by the
// path itself).
void checkGroupFolder(const QString& group) {
    const QString folder = nativePath(groupFolderPath(group));
    const QFileInfo info(folder);
    if (!info.isDir())
        fail(QStringLiteral("Cannot remove folder"), folder,
             info.exists() ? QStringLiteral("It is not a folder")
                           : QStringLiteral("No such folder"));
}

bool namesAGroup(const QFileInfo& rootIndex) {
    return !rootIndex.isFile() || !ReadGroupsIndex().isEmpty();
}
} // namespace

void CheckDefault() {
    const QFileInfo rootIndex(nativePath(rootIndexPath()));
    if (rootIndex.exists() && namesAGroup(rootIndex))
        return;
    QDir().mkpath(nativePath(notesFolder()));
    WriteGroupsIndex({QStringLiteral("Default")});
    ActiveGroup = 0;
}

void EnsureGroupFolders() {
    finishGroupRemovals();
    for (const QString& group : std::as_const(Groups)) {
        if (!isPortableFolderName(group))
            continue;
        const QString folder = nativePath(notesFolder() + group);
        const QFileInfo info(folder);
        if (!info.exists() && !isLink(info))
            QDir().mkpath(folder);
    }
}

void RemoveGroupFolder(const QString& group, const std::function<void()>& unlist,
                       const RemovalProgress& progress) {
    checkGroupFolder(group);
    const QString folder = nativePath(groupFolderPath(group));
    const QString aside = nativePath(notesFolder() + asideName());
    errno = 0;
    if (!QDir().rename(folder, aside))
        fail(QStringLiteral("Cannot remove folder"), folder,
             QString::fromLocal8Bit(std::strerror(errno)));
    if (unlist) {
        try {
            unlist();
        } catch (...) {
            QDir().rename(aside, folder);
            throw;
        }
    }
    removeTree(aside, progress);
}
