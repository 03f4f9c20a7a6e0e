/*
 * Keeps the root index and the group folders in step when a group is added or taken back. The
 * folder is made before the index names it, and on the way back the index lets go of the group
 * first, so a group is not newly listed when its folder could not be made. The writes carry the
 * stamp of the read before them; when the index has changed since, the functions that add a group
 * read it and try again, up to kTries times.
 */
#include "store/grouplisting.h"

#include "platform/failure.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "store/indexfiles.h"
#include "store/paths.h"
#include "store/state.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {
// How often the root index is written again while another program changes it under the write.
const int kTries = 10;

std::optional<QString> listedOfFolder(const GArray& groups, const QString& name) {
    const QString key = folderKey(name);
    for (const QString& listed : groups) {
        if (folderKey(listed) == key)
            return listed;
    }
    return std::nullopt;
}

void makeFolder(const QString& group) {
    const QString folder = nativePath(groupFolderPath(group));
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        fail(QStringLiteral("Cannot create folder"), folder,
             QStringLiteral("The file system refused it"));
}
} // namespace

ListedGroup listGroupAt(const QString& name, qsizetype place) {
    for (int attempt = 1;; ++attempt) {
        FileStamp stamp;
        GArray groups = ReadGroupsIndex(&stamp);
        if (const std::optional<QString> listed = listedOfFolder(groups, name)) {
            makeFolder(*listed);
            return {*listed, true};
        }
        makeFolder(name);
        // A place of 7 among 3 groups becomes 3, the end; one below 0 becomes 0.
        groups.insert(qBound(qsizetype(0), place, groups.size()), name);
        try {
            WriteGroupsIndex(groups, &stamp);
            return {name, false};
        } catch (const FileChanged&) {
            if (attempt == kTries)
                throw;
        }
    }
}

void unlistMadeGroup(const QString& name) {
    try {
        FileStamp stamp;
        GArray groups = ReadGroupsIndex(&stamp);
        if (groups.removeAll(name) == 0)
            return;
        WriteGroupsIndex(groups, &stamp);
        // rmdir removes only an empty folder, so files put there meanwhile keep it.
        QDir().rmdir(nativePath(groupFolderPath(name)));
    } catch (const Failure&) {
        // Then the group stays listed, with nothing in it.
    }
}

void reloadGroupsKeepingActive() {
    const QString active =
        ActiveGroup >= 0 && ActiveGroup < Groups.size() ? Groups[ActiveGroup] : QString();
    Groups = ReadGroupsIndex(&GroupsStamp);
    // indexOf gives -1 when the group is gone, which becomes 0, the first group.
    ActiveGroup = std::max(0, int(Groups.indexOf(active)));
}

bool listGroupAgain(const QString& group, GArray& groups, FileStamp& stamp) {
    makeFolder(group);
    for (int attempt = 1; !groups.contains(group); ++attempt) {
        try {
            // The caller's groups change only once the longer list is on disk.
            GArray listed = groups;
            listed.append(group);
            stamp = WriteGroupsIndex(listed, &stamp);
            groups = listed;
            return true;
        } catch (const FileChanged&) {
            if (attempt == kTries)
                throw;
            // The loop's condition then looks again: a group listed by the other program meanwhile
            // ends it with false.
            groups = ReadGroupsIndex(&stamp);
        }
    }
    return false;
}

QString groupMadeAgainText(const QString& group) {
    return QStringLiteral("The group \"%1\" had been removed since: it has been made again.")
        .arg(group);
}
