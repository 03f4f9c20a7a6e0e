/*
 * Brings a group's folder and its row in the root index back, retrying when the index changed
 * under the write.
 */
#include "store/groupagain.h"

#include "platform/failure.h"
#include "platform/programfolder.h"
#include "store/indexfiles.h"
#include "store/paths.h"

#include <QDir>
#include <QFileInfo>

namespace {
// How often the root index is written again when another program changes it under the write.
const int kTries = 10;
} // namespace

bool listGroupAgain(const QString& group, GArray& groups, FileStamp& stamp) {
    const QString folder = nativePath(groupFolderPath(group));
    // The folder comes first, so a refusal here leaves the index untouched.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        fail(QStringLiteral("Cannot create folder"), folder,
             QStringLiteral("The file system refused it"));
    for (int attempt = 1; !groups.contains(group); ++attempt) {
        try {
            // Appending to a copy keeps groups as last read if the write throws.
            GArray listed = groups;
            listed.append(group);
            stamp = WriteGroupsIndex(listed, &stamp);
            groups = listed;
            return true;
        } catch (const FileChanged&) {
            // The tenth FileChanged goes to the caller; before that, a fresh read that already
            // lists the group ends the loop with false.
            if (attempt == kTries)
                throw;
            groups = ReadGroupsIndex(&stamp);
        }
    }
    return false;
}

QString groupMadeAgainText(const QString& group) {
    return QStringLiteral("The group \"%1\" had been removed since: it has been made again.")
        .arg(group);
}
