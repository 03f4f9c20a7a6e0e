#include "store/deletenotes.h"

#include "store/indexfiles.h"
#include "store/notebodies.h"
#include "store/noteremoval.h"
#include "store/paths.h"
#include "store/rowremoval.h"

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
    // The index lets go of the notes before their files go, so that a crash in between leaves
    // files that nothing lists, never a listed note without its body. Notes and its stamp change
    // only at the end: after a failed write the list still matches Notes and the disk.
    const NArray remaining = notesWithout(processed.notePositions);
    FileStamp written = WriteNotesIndex(group, remaining, &NotesStamp);
    QList<Unfinished> kept;
    const QList<int> unlisted = unlistedIn(remaining, processed.notePositions);
    progress.stage(QStringLiteral("Deleting notes"), unlisted.size());
    for (int position : unlisted) {
        QString reason;
        if (!DeleteNoteBody(group, Notes.id(position).toString(), &reason))
            kept.append({position, reason});
        progress.tick();
    }
    // A note whose body could not go stays listed, and stays selected.
    if (!kept.isEmpty()) {
        processed.drop(positionsOf(kept));
        written = WriteNotesIndex(group, notesWithout(processed.notePositions), &written);
    }
    return takeOut(processed, written, kept);
}
