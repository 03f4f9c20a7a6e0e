#include "store/deletenotes.h"

#include "store/indexfiles.h"
#include "store/noteremoval.h"
#include "store/paths.h"
#include "store/rowremoval.h"
#include "store/trash.h"

#include <QHash>
#include <QStringView>

namespace {
// The bodies of the notes at positions (in Notes) to trash, each id once: two rows of one id
// name one file. bodyOf gives each position's body.
struct Bodies {
    QList<NoteToTrash> notes;
    QList<qsizetype> bodyOf;

    explicit Bodies(const QList<int>& positions) {
        QHash<QStringView, qsizetype> byId;
        for (int position : positions) {
            const QStringView id = Notes.id(position);
            auto found = byId.constFind(id);
            if (found == byId.cend()) {
                found = byId.insert(id, notes.size());
                notes.append({id.toString(), Notes.title(position).toString()});
            }
            bodyOf.append(*found);
        }
    }

    // The notes at positions whose bodies stayed, with the reason, by the outcomes that
    // TrashNotes gave for the bodies.
    QList<Unfinished> stayed(const QList<int>& positions,
                             const QList<TrashedBody>& outcomes) const {
        QList<Unfinished> left;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            const TrashedBody& body = outcomes[bodyOf[i]];
            if (body.outcome == TrashedBody::Outcome::Stayed)
                left.append({positions[i], body.reason});
        }
        return left;
    }
};
} // namespace

RemovalOutcome deleteNotes(const QString& group, const QList<int>& numbers,
                           CommandProgress& progress) {
    Processed processed;
    for (int number : numbers) {
        CurrentNumber = number;
        const int position = NotePosition(CurrentNumber);
        // An id that cannot be a file name stops the command before anything is written.
        noteBodyPath(group, Notes.id(position).toString());
        processed.add(CurrentNumber, position);
    }
    // The bodies go into the trash, each beside a record of its group, id and title. The records
    // are durable before the index lets go of the notes, and the index lets go before the bodies
    // move: a crash at any point leaves each body listed, in the trash, or in its group named by
    // a record, which the next start settles. Notes and its stamp change only at the end: after
    // a failed write the list still matches Notes and the disk.
    const QList<int> unlisted =
        unlistedIn(notesWithout(processed.notePositions), processed.notePositions);
    const Bodies bodies(unlisted);
    progress.stage(QStringLiteral("Deleting notes"), bodies.notes.size());
    FileStamp written;
    QList<Unfinished> kept;
    const auto letGo = [&](const QList<TrashedBody>& mayGo) {
        kept = bodies.stayed(unlisted, mayGo);
        processed.drop(positionsOf(kept));
        written = WriteNotesIndex(group, notesWithout(processed.notePositions), &NotesStamp);
    };
    const QList<TrashedBody> trashed =
        TrashNotes(group, bodies.notes, QDateTime::currentDateTimeUtc(),
                   {letGo, {}, [&] { progress.tick(); }});
    // A note whose body could not move stays listed, and stays selected.
    const QList<Unfinished> stayed = bodies.stayed(unlisted, trashed);
    if (stayed.size() > kept.size()) {
        QList<int> relisted = positionsOf(stayed);
        for (int position : positionsOf(kept))
            relisted.removeOne(position);
        processed.drop(relisted);
        kept = stayed;
        written = WriteNotesIndex(group, notesWithout(processed.notePositions), &written);
    }
    return takeOut(processed, written, kept);
}
