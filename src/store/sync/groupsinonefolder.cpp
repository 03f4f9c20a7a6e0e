/*
 * Tells whether two group names lead to one folder, and empties one group's folder into another.
 * The move gathers everything in memory first, writes it in one call, and only then deletes the
 * sources.
 */
#include "store/sync/groupsinonefolder.h"

#include "platform/filestamp.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "store/bodiesthenindex.h"
#include "store/indexfiles.h"
#include "store/noteids.h"
#include "store/paths.h"

#include <QDir>
#include <QFile>

// Device and file number identify a folder however its name is spelled; if either folder is
// missing the answer is false.
bool isSameFolder(const QString& group, const QString& other) {
    const FileStamp first = fileStamp(nativePath(groupFolderPath(group)));
    const FileStamp second = fileStamp(nativePath(groupFolderPath(other)));
    return first.exists && second.exists && first.device == second.device &&
           first.fileNumber == second.fileNumber;
}

void joinGroupFolder(const QString& from, const QString& into) {
    const NArray moving = ReadNotesIndex(from);
    FileStamp stamp;
    NArray target = ReadNotesIndex(into, &stamp);
    quint64 largest = largestNoteId(target);
    QStringList sources;
    QList<NewBody> bodies;
    for (qsizetype row = 0; row < moving.size(); ++row) {
        const QString source = nativePath(noteBodyPath(from, moving.id(row).toString()));
        if (!fileStamp(source).exists)
            continue;
        // The target rows and largest grow with each note taken, so the next id is chosen with
        // those just given in view.
        const QString id = NextNoteId(target, into, largest);
        bodies.append({id, readWholeFile(source)});
        sources.append(source);
        target.append(id, moving.title(row));
        largest = id.toULongLong();
    }
    // A throw here leaves from untouched, since its files are deleted only below. With no bodies
    // to move, into's index is not rewritten, yet from's index still goes.
    if (!bodies.isEmpty())
        writeBodiesThenIndex(into, target, stamp, bodies, NewBodyRules());
    QFile::remove(nativePath(groupIndexPath(from)));
    for (const QString& source : std::as_const(sources))
        QFile::remove(source);
    QDir().rmdir(nativePath(groupFolderPath(from)));
}
