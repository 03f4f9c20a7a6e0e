#include "store/movenotes.h"

#include "platform/failure.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "store/carriedversions.h"
#include "store/indexfiles.h"
#include "store/moverecord.h"
#include "store/notebodies.h"
#include "store/noteids.h"
#include "store/noteremoval.h"
#include "store/paths.h"
#include "store/rowremoval.h"

#include <algorithm>

MoveOutcome moveNotes(const QString& source, const QString& target, const QList<int>& numbers,
                      CommandProgress& progress) {
    FileStamp targetStamp;
    NArray targetNotes = ReadNotesIndex(target, &targetStamp);
    const qsizetype listedBefore = targetNotes.size();

    // Every note's new id is chosen before any file is copied (an id that cannot be a file
    // name, or a target whose last id is not a number, stops the command here) and written
    // down, so that a move cut short can be settled at the next start.
    QList<int> positions;
    QList<MovedNote> planned;
    quint64 largest = largestNoteId(targetNotes);
    for (int number : numbers) {
        const int position = NotePosition(number);
        const QString sourceId = Notes.id(position).toString();
        noteBodyPath(source, sourceId);
        const QString id = NextNoteId(targetNotes, target, largest);
        targetNotes.append(id, Notes.title(position));
        largest = std::max(largest, id.toULongLong());
        positions.append(position);
        planned.append({sourceId, id});
    }
    MoveRecord record = WriteMoveRecord(source, target, planned);
    // What the move left when an error ends it: settled now, or else at the next start.
    const auto settleAfterError = [&record] {
        try {
            SettleMove(record);
        } catch (const Failure&) {
        }
    };

    progress.stage(QStringLiteral("Copying notes to \"%1\"").arg(target), numbers.size());
    Processed processed;
    QList<Unfinished> unfinished;
    QList<int> notCopied; // rows of targetNotes
    bool copiedBytes = false;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        CurrentNumber = numbers[i];
        QString reason;
        const std::optional<Duplicate> copy =
            CopyNoteFile(noteBodyPath(source, planned[i].sourceId),
                         noteBodyPath(target, planned[i].targetId), false, &reason);
        if (copy) {
            processed.add(CurrentNumber, positions[i]);
            copiedBytes = copiedBytes || *copy == Duplicate::Copied;
        } else {
            unfinished.append({positions[i], reason});
            notCopied.append(int(listedBefore + i));
        }
        progress.tick();
    }
    targetNotes.removeRows(notCopied);
    // The copies are listed in the target before the source lets go of the notes, and the
    // sources are deleted last: a crash at any point leaves every note listed with its body.
    try {
        const QString targetFolder = nativePath(groupFolderPath(target));
        if (copiedBytes)
            syncFileSystem(targetFolder);
        else if (!processed.notePositions.isEmpty())
            syncFolder(targetFolder);
        WriteNotesIndex(target, targetNotes, &targetStamp);
    } catch (...) {
        settleAfterError();
        throw;
    }
    const NArray remaining = notesWithout(processed.notePositions);
    FileStamp written;
    try {
        written = WriteNotesIndex(source, remaining, &NotesStamp);
    } catch (...) {
        settleAfterError();
        throw;
    }
    const QList<int> moved = unlistedIn(remaining, processed.notePositions);
    progress.stage(QStringLiteral("Removing the moved notes from \"%1\"").arg(source),
                   moved.size());
    QList<Unfinished> stayed;
    const VersionsOfMove versions(source, target, planned);
    for (int position : moved) {
        QString reason;
        if (!versions.deleteSource(Notes.id(position).toString(), &reason))
            stayed.append({position, reason});
        progress.tick();
    }
    // A note whose source could not go stays in its group, listed and selected, and its copy
    // leaves the target again: no body is left that no index lists.
    MoveOutcome outcome;
    if (stayed.isEmpty()) {
        RemoveMoveRecord(record);
    } else {
        processed.drop(positionsOf(stayed));
        unfinished += stayed;
        written = WriteNotesIndex(source, notesWithout(processed.notePositions), &written);
        try {
            SettleMove(record);
        } catch (const Failure& failure) {
            outcome.copiesStillListed = failure.text();
        }
    }
    outcome.notes = takeOut(processed, written, unfinished);
    return outcome;
}
