#include "store/movenotes.h"

#include "platform/failure.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "store/carriedversions.h"
#include "store/indexfiles.h"
#include "store/moverecord.h"
#include "store/notebodies.h"
#include "store/noteids.h"
#include "store/paths.h"
#include "store/rowplaces.h"
#include "store/rowremoval.h"

#include <QSet>

#include <algorithm>

namespace {
// The target's rows with the copies listed: at their wanted rows those that kept their ids, the
// others at the end, in the order of the move.
NArray listedCopies(const NArray& rows, const NArray& source, const QList<int>& positions,
                    const QList<MovedNote>& planned, const QList<bool>& keepsPlace,
                    const QList<WantedPlace>& wanted, const QList<qsizetype>& copied) {
    QList<Returning> copies;
    for (qsizetype i : copied) {
        copies.append(
            {planned[i].targetId, source.title(positions[i]).toString(),
             i < wanted.size() ? std::optional<qsizetype>(wanted[i].position) : std::nullopt,
             !keepsPlace[i]});
    }
    return withNotesBack(rows, copies);
}
} // namespace

MovedRows moveRows(const QString& source, const NArray& rows, const FileStamp& stamp,
                   const QList<int>& positions, const QString& target,
                   const QList<WantedPlace>& wanted, CommandProgress& progress) {
    FileStamp targetStamp;
    const NArray targetBefore = ReadNotesIndex(target, &targetStamp);

    // Every note's new id is chosen before any file is copied (an id that cannot be a file
    // name, or a target whose last id is not a number, stops the command here) and written
    // down, so that a move cut short can be settled at the next start.
    NArray planning = targetBefore;
    QList<MovedNote> planned;
    QList<bool> keepsPlace;
    quint64 largest = largestNoteId(planning);
    // Only a move back wants ids: a move of a million notes makes no set of them.
    std::optional<GroupIds> ids;
    if (!wanted.isEmpty())
        ids.emplace(planning, target);
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const QString sourceId = rows.id(positions[i]).toString();
        noteBodyPath(source, sourceId);
        const bool keeps = ids && i < wanted.size() && ids->isFree(wanted[i].id);
        const QString id = keeps ? wanted[i].id : NextNoteId(planning, target, largest);
        if (ids)
            ids->take(id);
        planning.append(id, rows.title(positions[i]));
        largest = std::max(largest, id.toULongLong());
        planned.append({sourceId, id});
        keepsPlace.append(keeps);
    }
    MoveRecord record = WriteMoveRecord(source, target, planned);
    // What the move left when an error ends it: settled now, or else at the next start.
    const auto settleAfterError = [&record] {
        try {
            SettleMove(record);
        } catch (const Failure&) {
        }
    };

    progress.stage(QStringLiteral("Copying notes to \"%1\"").arg(target), positions.size());
    MovedRows outcome;
    QList<int> moved;        // positions in rows
    QList<qsizetype> copied; // notes of planned
    bool copiedBytes = false;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        QString reason;
        const std::optional<Duplicate> copy =
            CopyNoteFile(noteBodyPath(source, planned[i].sourceId),
                         noteBodyPath(target, planned[i].targetId), false, &reason);
        if (copy) {
            moved.append(positions[i]);
            copied.append(i);
            copiedBytes = copiedBytes || *copy == Duplicate::Copied;
        } else {
            outcome.unfinished.append({positions[i], reason});
        }
        progress.tick();
    }
    // The copies are listed in the target before the source lets go of the notes, and the
    // sources are deleted last: a crash at any point leaves every note listed with its body.
    try {
        const QString targetFolder = nativePath(groupFolderPath(target));
        if (copiedBytes)
            syncFileSystem(targetFolder);
        else if (!moved.isEmpty())
            syncFolder(targetFolder);
        WriteNotesIndex(
            target,
            listedCopies(targetBefore, rows, positions, planned, keepsPlace, wanted, copied),
            &targetStamp);
    } catch (...) {
        settleAfterError();
        throw;
    }
    const NArray remaining = notesWithout(moved, rows);
    try {
        outcome.written = WriteNotesIndex(source, remaining, &stamp);
    } catch (...) {
        settleAfterError();
        throw;
    }
    const QList<int> unlisted = unlistedIn(remaining, moved, rows);
    progress.stage(QStringLiteral("Removing the moved notes from \"%1\"").arg(source),
                   unlisted.size());
    QList<Unfinished> stayed;
    const VersionsOfMove versions(source, target, planned);
    for (int position : unlisted) {
        QString reason;
        if (!versions.deleteSource(rows.id(position).toString(), &reason))
            stayed.append({position, reason});
        progress.tick();
    }
    // A note whose source could not go stays in its group, listed and selected, and its copy
    // leaves the target again: no body is left that no index lists.
    if (stayed.isEmpty()) {
        RemoveMoveRecord(record);
    } else {
        for (const Unfinished& note : stayed)
            moved.removeOne(note.position);
        outcome.unfinished += stayed;
        outcome.written = WriteNotesIndex(source, notesWithout(moved, rows), &outcome.written);
        try {
            SettleMove(record);
        } catch (const Failure& failure) {
            outcome.copiesStillListed = failure.text();
        }
    }
    QSet<int> stayedAt;
    for (const Unfinished& note : stayed)
        stayedAt.insert(note.position);
    for (qsizetype i : copied) {
        if (!stayedAt.contains(positions[i]))
            outcome.taken.append({planned[i].sourceId, rows.title(positions[i]).toString(),
                                  positions[i], planned[i].targetId});
    }
    return outcome;
}

MoveOutcome moveNotes(const QString& source, const QString& target, const QList<int>& numbers,
                      CommandProgress& progress) {
    Processed processed;
    for (int number : numbers) {
        CurrentNumber = number;
        processed.add(number, NotePosition(number));
    }
    // Notes and its stamp change only at the end: after a failed write the list still matches
    // Notes and the disk.
    const MovedRows moved =
        moveRows(source, Notes, NotesStamp, processed.notePositions, target, {}, progress);
    processed.drop(positionsOf(moved.unfinished));
    MoveOutcome outcome;
    outcome.notes = takeOut(processed, moved.written, moved.unfinished);
    outcome.notes.taken = moved.taken;
    outcome.copiesStillListed = moved.copiesStillListed;
    return outcome;
}
