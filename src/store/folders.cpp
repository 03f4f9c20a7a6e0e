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

namespace {
bool isLink(const QFileInfo& info) { return info.isSymLink() || info.isJunction(); }

void removeTree(const QString& folder) {
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (!isLink(entry) && entry.isDir()) {
            removeTree(path);
        } else {
            if (!isLink(entry))
                QFile::setPermissions(path, entry.permissions() | QFileDevice::WriteOwner);
            QFile::remove(path);
        }
    }
    QDir().rmdir(folder);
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
    for (const QString& group : std::as_const(Groups)) {
        if (!isPortableFolderName(group))
            continue;
        const QString folder = nativePath(notesFolder() + group);
        const QFileInfo info(folder);
        if (!info.exists() && !isLink(info))
            QDir().mkpath(folder);
    }
}

void CheckGroupFolder(const QString& group) {
    const QString folder = nativePath(groupFolderPath(group));
    const QFileInfo info(folder);
    if (!info.isDir())
        fail(QStringLiteral("Cannot remove folder"), folder,
             info.exists() ? QStringLiteral("It is not a folder")
                           : QStringLiteral("No such folder"));
}

void RemoveGroupFolder(const QString& group) {
    CheckGroupFolder(group);
    removeTree(nativePath(groupFolderPath(group)));
}
