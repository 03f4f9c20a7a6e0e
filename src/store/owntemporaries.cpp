#include "store/owntemporaries.h"

#include "platform/failure.h"
#include "platform/folderentries.h"
#include "platform/folderreader.h"
#include "platform/programfolder.h"
#include "store/indexfiles.h"
#include "store/paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
// The name of a temporary file of the root index, or of a group's index or body.
bool isTemporaryOf(const QString& name, bool inGroup) {
    static const QRegularExpression rootIndex(QStringLiteral("^Index\\.txt\\.[A-Za-z0-9]{6}$"));
    static const QRegularExpression groupFile(
        QStringLiteral("^(Index\\.txt|[0-9]+)\\.[A-Za-z0-9]{6}$"));
    return (inGroup ? groupFile : rootIndex).match(name).hasMatch();
}

void removeTemporaries(const QString& folder, bool inGroup, qint64 oldest) {
    const FolderReader reader(folder);
    FolderEntries names(folder);
    // A temporary name ends in a dot and six letters or digits: the quick test on the bytes
    // passes over the million bodies of a large group without making a text of each.
    const auto mayBeTemporary = [](const char* utf8, size_t size) {
        return size > 7 && utf8[size - 7] == '.';
    };
    while (names.next(4096, mayBeTemporary, [&](const QString& name) {
        if (!isTemporaryOf(name, inGroup))
            return;
        // A plain file only, as it stands now: never what a link of that name points to.
        const FileStamp stamp = reader.stampOf(name);
        if (stamp.exists && stamp.modified <= oldest)
            QFile::remove(QDir(folder).filePath(name));
    })) {
    }
}
} // namespace

QStringList foldersWithTemporaries() {
    QStringList folders{nativePath(notesFolder())};
    GArray groups;
    try {
        groups = ReadGroupsIndex();
    } catch (const Failure&) {
        return folders; // a root index that does not read names no group folder to look at
    }
    for (const QString& group : std::as_const(groups)) {
        try {
            folders.append(nativePath(groupFolderPath(group)));
        } catch (const Failure&) {
            // No folder of the store's: a name that cannot be one, or a link elsewhere.
        }
    }
    return folders;
}

void RemoveOwnTemporariesIn(const QStringList& folders, const QDateTime& now, qint64 minAge) {
    const qint64 oldest = (now.toMSecsSinceEpoch() - minAge * 1000) * 1000000;
    for (qsizetype i = 0; i < folders.size(); ++i)
        removeTemporaries(folders[i], i > 0, oldest);
}
