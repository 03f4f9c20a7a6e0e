#include "store/bodiesthenindex.h"

#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "platform/stampedfile.h"
#include "store/indexfiles.h"
#include "store/paths.h"

#include <QFile>

namespace {
FileStamp writeBody(const QString& path, const QByteArray& bytes, const NewBodyRules& rules) {
    const FileStamp missing;
    return writeFileStamped(
        path, [&](const PutBytes& put) { put(bytes); }, rules.refuseExisting ? &missing : nullptr);
}

void removeFiles(const QStringList& paths) {
    for (const QString& path : paths)
        QFile::remove(path);
}
} // namespace

WrittenNotes writeBodiesThenIndex(const QString& group, const NArray& rows,
                                  const FileStamp& expected, const QList<NewBody>& bodies,
                                  const NewBodyRules& rules) {
    WrittenNotes notes;
    QStringList written;
    QStringList ids;
    for (const NewBody& body : bodies)
        ids.append(body.id);
    WorkRecord adding;
    if (!ids.isEmpty())
        adding = writeAddingRecord(group, rows, ids, rules.whenCutShort);
    try {
        for (const NewBody& body : bodies) {
            const QString path = nativePath(noteBodyPath(group, body.id));
            if (rules.syncEach)
                notes.bodies.append(writeBody(path, body.bytes, rules));
            else
                writeFileSyncedLater(path, body.bytes);
            written.append(path);
        }
        if (!rules.syncEach && !written.isEmpty())
            syncFileSystem(nativePath(groupFolderPath(group)));
        notes.index = WriteNotesIndex(group, rows, &expected);
        removeWorkRecord(adding);
        return notes;
    } catch (const FileChanged&) {
        if (rules.takeBackWhenIndexChanged) {
            removeFiles(written);
            removeWorkRecord(adding);
        } else {
            adding.lock.release(); // kept for the run on the fresh lists, or for the next start
        }
        throw;
    } catch (...) {
        FileStamp before = expected;
        if (isUnchanged(nativePath(groupIndexPath(group)), before))
            removeFiles(written);
        removeWorkRecord(adding);
        throw;
    }
}
