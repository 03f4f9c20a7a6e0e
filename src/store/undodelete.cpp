/*
 * Builds the step that undoes a delete and, from its result, the step that deletes again.
 * undoDelete turns the taken notes into trash entries, has them restored and records how each note
 * came back. deleteAgain looks for those records in the group's current index and trashes the rows
 * that still match. Its own inverse comes from deleteReversal again, so undo and redo can
 * alternate for as long as a run changes something.
 */
#include "store/undodelete.h"

#include "platform/filestamp.h"
#include "platform/programfolder.h"
#include "store/deletenotes.h"
#include "store/grouplisting.h"
#include "store/indexfiles.h"
#include "store/paths.h"
#include "store/restorenotes.h"
#include "store/trash.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
// How often a redo is tried again when another program changes the index under its write.
const int kTries = 10;

// A note as an undo left it: a redo deletes it only while it is still so.
struct Restored {
    // The id the note came back under, which may differ from the one it had when it was deleted.
    QString id;
    QString title;
    FileStamp body;
};

ReversalOutcome deleteAgain(const QString& group, const QList<Restored>& notes,
                            CommandProgress& progress);

QString bodyFile(const QString& group, const QString& id) {
    return nativePath(noteBodyPath(group, id));
}

ReversalOutcome undoDelete(const QString& group, QList<RemovalOutcome::Taken> deleted,
                           CommandProgress& progress) {
    // Sorts this run's own copy by former row, so notes taken from rows 4 and 1 are handed over as
    // 1, 4. The list held by the step keeps its order for another try.
    std::sort(deleted.begin(), deleted.end(),
              [](const RemovalOutcome::Taken& a, const RemovalOutcome::Taken& b) {
                  return a.position < b.position;
              });
    ReversalOutcome outcome;
    const QDir trash(nativePath(trashFolder()));
    QList<TrashEntry> entries;
    QList<int> places;
    for (const RemovalOutcome::Taken& note : deleted) {
        TrashEntry entry;
        entry.name = note.to;
        entry.group = group;
        entry.id = note.id;
        entry.title = note.title;
        entry.bodyPath = trash.filePath(note.to);
        // A missing body is skipped before either list grows: entries and places are parallel, and
        // places[i] must stay the former row of entries[i].
        if (!QFileInfo(entry.bodyPath).isFile()) {
            outcome.told.append(
                QStringLiteral("\"%1\" cannot come back: it is no longer in the trash.")
                    .arg(note.title));
            continue;
        }
        entries.append(entry);
        places.append(note.position);
    }
    const RestoreOutcome restored = restoreNotesAt(entries, places, group, progress);
    QList<Restored> back;
    outcome.group = group;
    for (const RestoreOutcome::Restored& note : restored.restored) {
        if (note.groupMadeAgain)
            outcome.told.append(groupMadeAgainText(note.group));
        if (note.newId)
            outcome.told.append(
                QStringLiteral("\"%1\" came back under a new id: another note has taken its own "
                               "since.")
                    .arg(note.title));
        // The group reported by the restore replaces the one asked for, since the window and the
        // redo must look where the notes are now.
        outcome.group = note.group;
        outcome.ids.append(note.id);
        // The stamp is taken after the restore, from the body at its new id; rowOf later compares
        // against it to notice an edit.
        back.append({note.id, note.title, fileStamp(bodyFile(note.group, note.id))});
    }
    outcome.told += restored.stayed;
    // With nothing restored there is no inverse, and the history then drops the step instead of
    // offering a redo.
    if (!back.isEmpty()) {
        const QString into = outcome.group;
        outcome.inverse = [into, back](CommandProgress& redo) {
            return deleteAgain(into, back, redo);
        };
    }
    return outcome;
}

// The row of the note as the undo left it, or -1 when it was changed or went since.
int rowOf(const NArray& rows, const QString& group, const Restored& note) {
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // The first row with the id decides: a different title or body stamp gives -1 at once,
        // without searching further rows.
        if (rows.id(row) == note.id)
            return rows.title(row) == note.title && fileStamp(bodyFile(group, note.id)) == note.body
                       ? int(row)
                       : -1;
    }
    return -1;
}

ReversalOutcome deleteAgain(const QString& group, const QList<Restored>& notes,
                            CommandProgress& progress) {
    for (int attempt = 1;; ++attempt) {
        // Each try starts with an empty outcome, so messages from a failed try are not told twice.
        ReversalOutcome outcome;
        outcome.group = group;
        FileStamp stamp;
        // Row numbers hold only for the rows just read, so rows, stamp and positions are gathered
        // anew together on each try.
        const NArray rows = ReadNotesIndex(group, &stamp);
        QList<int> positions;
        for (const Restored& note : notes) {
            const int row = rowOf(rows, group, note);
            if (row < 0)
                outcome.told.append(
                    QStringLiteral("\"%1\" was changed or removed since: it stays as it is.")
                        .arg(note.title));
            else
                positions.append(row);
        }
        if (positions.isEmpty())
            return outcome;
        try {
            const TrashedRows trashed = trashRows(group, rows, stamp, positions, progress);
            for (const Unfinished& note : trashed.kept)
                outcome.told.append(QStringLiteral("\"%1\" could not be deleted: %2")
                                        .arg(rows.title(note.position), note.reason));
            // Covers just the notes that did reach the trash. Only run is taken, because the
            // history keeps the step's name itself.
            if (!trashed.taken.isEmpty())
                outcome.inverse = deleteReversal(group, trashed.taken).run;
            return outcome;
        } catch (const FileChanged&) {
            // Tries 1 to 9 loop round to read the index again; the tenth passes the exception on.
            if (attempt == kTries)
                throw;
        }
    }
}
} // namespace

Reversal deleteReversal(const QString& group, const QList<RemovalOutcome::Taken>& deleted) {
    return {QStringLiteral("Delete"), [group, deleted](CommandProgress& progress) {
                return undoDelete(group, deleted, progress);
            }};
}
