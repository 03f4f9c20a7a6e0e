/*
 * Puts the bodies on disk with one sync for all of them before the index names them, and keeps the
 * written paths so that a failure can take back just those.
 */
#include "store/newnotes.h"

#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "store/indexfiles.h"
#include "store/paths.h"

#include <QFile>

FileStamp writeNewNotes(const QString& group, const NArray& rows, const FileStamp& expected,
                        const QList<NewBody>& bodies) {
    QStringList written;
    try {
        for (const NewBody& body : bodies) {
            const QString path = nativePath(noteBodyPath(group, body.id));
            writeFileSyncedLater(path, body.bytes);
            written.append(path);
        }
        if (!written.isEmpty())
            syncFileSystem(nativePath(groupFolderPath(group)));
        return WriteNotesIndex(group, rows, &expected);
    } catch (...) {
        // An unchanged stamp shows the index was not replaced, so no row lists these bodies yet.
        if (fileStamp(nativePath(groupIndexPath(group))) == expected) {
            for (const QString& path : std::as_const(written))
                QFile::remove(path);
        }
        throw;
    }
}
