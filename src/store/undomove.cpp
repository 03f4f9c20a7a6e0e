/*
 * Builds the step that returns moved notes to the group they left. Each try reads the target's
 * index, finds the rows that still hold the notes, lists the source group again if needed and
 * moves the rows with their wanted ids and places. The inverse is the same step with the two
 * groups swapped, built from what this move reports as taken.
 */
#include "store/undomove.h"

#include "store/grouplisting.h"
#include "store/indexfiles.h"
#include "store/movenotes.h"

#include <QHash>

#include <algorithm>

namespace {
// How often the step is tried again when another program changes an index under its write.
const int kTries = 10;

// The row of the note, by its id in rows and its title, or -1 when it went since.
int rowOf(const NArray& rows, const RemovalOutcome::Taken& note) {
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // The note is listed in target under to, the id the move gave it there; its id field is
        // the one it had in source.
        if (rows.id(row) == note.to)
            return rows.title(row) == note.title ? int(row) : -1;
    }
    return -1;
}

ReversalOutcome moveBack(const QString& source, const QString& target,
                         QList<RemovalOutcome::Taken> moved, CommandProgress& progress) {
    std::sort(moved.begin(), moved.end(),
              [](const RemovalOutcome::Taken& a, const RemovalOutcome::Taken& b) {
                  return a.position < b.position;
              });
    // Kept outside the loop: a group listed again by a try that then failed is already there on
    // the next one, and the user must still be told.
    bool madeAgain = false;
    for (int attempt = 1;; ++attempt) {
        ReversalOutcome outcome;
        outcome.group = source;
        FileStamp stamp;
        const NArray rows = ReadNotesIndex(target, &stamp);
        QList<int> positions;
        QList<WantedPlace> wanted;
        QHash<QString, QString> oldIdOf; // by the id in target
        for (const RemovalOutcome::Taken& note : std::as_const(moved)) {
            const int row = rowOf(rows, note);
            if (row < 0) {
                outcome.told.append(
                    QStringLiteral("\"%1\" is no longer in \"%2\": it stays where it is.")
                        .arg(note.title, target));
                continue;
            }
            positions.append(row);
            // Grows in step with positions, so each row goes with its old id and row; a note that
            // is gone adds to neither.
            wanted.append({note.id, note.position});
            oldIdOf.insert(note.to, note.id);
        }
        // Returns before the source is listed again, so a group is not made for no notes.
        if (positions.isEmpty())
            return outcome;
        FileStamp groupsStamp;
        GArray groups = ReadGroupsIndex(&groupsStamp);
        // The call stands left of the || so that it runs on every try, even once madeAgain is
        // true.
        madeAgain = listGroupAgain(source, groups, groupsStamp) || madeAgain;
        if (madeAgain)
            outcome.told.prepend(groupMadeAgainText(source));
        try {
            const MovedRows back =
                moveRows(target, rows, stamp, positions, source, wanted, progress);
            for (const RemovalOutcome::Taken& note : back.taken) {
                // In this move id is the note's id in target and to its new one in source. A note
                // that went from 7 to 12 is looked up by 12, giving 7; if to is 9, the user is
                // told.
                if (note.to != oldIdOf.value(note.id))
                    outcome.told.append(QStringLiteral("\"%1\" went back under a new id: another "
                                                       "note has taken its own since.")
                                            .arg(note.title));
                outcome.ids.append(note.to);
            }
            for (const Unfinished& note : back.unfinished)
                outcome.told.append(QStringLiteral("\"%1\" could not go back: %2")
                                        .arg(rows.title(note.position), note.reason));
            if (back.copiesStillListed)
                outcome.told.append(*back.copiesStillListed);
            // The groups change places because these notes were taken from target into source;
            // running it finds them in source by their ids there.
            if (!back.taken.isEmpty())
                outcome.inverse = moveReversal(target, source, back.taken).run;
            return outcome;
        } catch (const FileChanged&) {
            if (attempt == kTries)
                throw;
        }
    }
}
} // namespace

Reversal moveReversal(const QString& source, const QString& target,
                      const QList<RemovalOutcome::Taken>& moved) {
    return {QStringLiteral("Move"), [source, target, moved](CommandProgress& progress) {
                return moveBack(source, target, moved, progress);
            }};
}
