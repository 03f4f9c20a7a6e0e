#include "store/groupfolders.h"

#include "platform/failure.h"
#include "platform/heldlock.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "platform/replacefile.h"
#include "store/indexfiles.h"
#include "store/paths.h"
#include "store/state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// A group folder being removed is first renamed to this prefix and a random number: no group
// can have such a name, so no group takes over a folder whose removal was cut short.
const QString kRemovalPrefix = QStringLiteral(" removing ");

bool isLink(const QFileInfo& info) {
    return info.isSymLink() || info.isJunction();
}

#ifdef Q_OS_WIN
void removeFile(const QString& path) {
    if (QFile::remove(path))
        return;
    // A read-only file cannot be deleted on Windows until it is made writable.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    QFile::remove(path);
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
#else
struct Entry {
    QByteArray name;
    bool isFolder; // a folder itself, not a link to one
};

// The entries of the folder open as folder, read by name and type alone, as rm does: a stat
// of every one of 100,000 notes would cost as much as their removal.
QList<Entry> entriesOf(int folder) {
    QList<Entry> entries;
    const int handle = ::dup(folder);
    DIR* listing = handle < 0 ? nullptr : ::fdopendir(handle);
    if (!listing) {
        if (handle >= 0)
            ::close(handle);
        return entries;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status;
            isFolder = ::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISDIR(status.st_mode);
        }
        entries.append({QByteArray(entry->d_name), isFolder});
    }
    ::closedir(listing);
    return entries;
}

// Removes what the folder open as folder holds. A link is removed as a link: the folder below
// is opened without following one, so nothing outside is ever reached.
void removeContents(int folder, const RemovalProgress& progress) {
    const QList<Entry> entries = entriesOf(folder);
    qsizetype removed = 0;
    if (progress)
        progress(removed, entries.size());
    for (const Entry& entry : entries) {
        if (entry.isFolder) {
            const int inner = ::openat(folder, entry.name.constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) {
                removeContents(inner, {});
                ::close(inner);
            }
        }
        ::unlinkat(folder, entry.name.constData(), entry.isFolder ? AT_REMOVEDIR : 0);
        if (progress)
            progress(++removed, entries.size());
    }
}

void removeTree(const QString& folder, const RemovalProgress& progress = {}) {
    const int handle = ::open(QFile::encodeName(folder).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return;
    removeContents(handle, progress);
    ::close(handle);
    ::rmdir(QFile::encodeName(folder).constData());
}
#endif

QString asideName() {
    return kRemovalPrefix +
           QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
}

// Deletes what a removal cut short left behind; one that a running program holds is not cut
// short, and it may yet put the folder back.
void finishGroupRemovals() {
    const QFileInfoList entries =
        QDir(nativePath(notesFolder()))
            .entryInfoList({kRemovalPrefix + QLatin1Char('*')},
                           QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (isLink(entry))
            continue;
        const std::optional<HeldLock> lock = HeldLock::tryAt(entry.absoluteFilePath());
        if (lock)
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
    // A root index that a replacement has set aside is still there.
    const QFileInfo rootIndex(settledPath(nativePath(rootIndexPath())));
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
    // Held until the folder is gone: locked before it is set aside, so that no other program
    // finds it there unlocked.
    const std::optional<HeldLock> lock = HeldLock::tryAt(folder);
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
