#include "store/deletenotes.h"

#include "store/indexfiles.h"
#include "store/paths.h"
#include "store/rowremoval.h"
#include "store/trash.h"

#include <QHash>
#include <QStringView>

namespace {
// The bodies of the rows at positions to trash, each id once: two rows of one id name one
// file. bodyOf gives each position's body, firstOf each body's first position.
struct Bodies {
    QList<NoteToTrash> notes;
    QList<qsizetype> bodyOf;
    QList<int> firstOf;

    Bodies(const NArray& rows, const QList<int>& positions) {
        QHash<QStringView, qsizetype> byId;
        for (int position : positions) {
            const QStringView id = rows.id(position);
            auto found = byId.constFind(id);
            if (found == byId.cend()) {
                found = byId.insert(id, notes.size());
                notes.append({id.toString(), rows.title(position).toString()});
                firstOf.append(position);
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

    // The notes whose bodies are in the trash, each by the first row that named its body.
    QList<RemovalOutcome::Taken> taken(const QList<TrashedBody>& outcomes) const {
        QList<RemovalOutcome::Taken> went;
        for (qsizetype i = 0; i < notes.size(); ++i) {
            if (outcomes[i].outcome == TrashedBody::Outcome::Trashed)
                went.append({notes[i].id, notes[i].title, firstOf[i], outcomes[i].entry});
        }
        return went;
    }
};

void dropFrom(QList<int>& positions, const QList<Unfinished>& unfinished) {
    for (const Unfinished& note : unfinished)
        positions.removeOne(note.position);
}
} // namespace

TrashedRows trashRows(const QString& group, const NArray& rows, const FileStamp& stamp,
                      const QList<int>& positions, CommandProgress& progress) {
    // The bodies go into the trash, each beside a record of its group, id and title. The records
    // are durable before the index lets go of the notes, and the index lets go before the bodies
    // move: a crash at any point leaves each body listed, in the trash, or in its group named by
    // a record, which the next start settles.
    const QList<int> unlisted = unlistedIn(notesWithout(positions, rows), positions, rows);
    const Bodies bodies(rows, unlisted);
    progress.stage(QStringLiteral("Deleting notes"), bodies.notes.size());
    QList<int> going = positions;
    TrashedRows outcome;
    const auto letGo = [&](const QList<TrashedBody>& mayGo) {
        outcome.kept = bodies.stayed(unlisted, mayGo);
        dropFrom(going, outcome.kept);
        outcome.written = WriteNotesIndex(group, notesWithout(going, rows), &stamp);
    };
    const QList<TrashedBody> trashed =
        TrashNotes(group, bodies.notes, QDateTime::currentDateTimeUtc(),
                   {letGo, {}, [&] { progress.tick(); }});
    // A note whose body could not move stays listed, and stays selected.
    const QList<Unfinished> stayed = bodies.stayed(unlisted, trashed);
    if (stayed.size() > outcome.kept.size()) {
        dropFrom(going, stayed);
        outcome.kept = stayed;
        outcome.written = WriteNotesIndex(group, notesWithout(going, rows), &outcome.written);
    }
    outcome.taken = bodies.taken(trashed);
    return outcome;
}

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
    // Notes and its stamp change only at the end: after a failed write the list still matches
    // Notes and the disk.
    const TrashedRows trashed =
        trashRows(group, Notes, NotesStamp, processed.notePositions, progress);
    processed.drop(positionsOf(trashed.kept));
    RemovalOutcome outcome = takeOut(processed, trashed.written, trashed.kept);
    outcome.taken = trashed.taken;
    return outcome;
}
