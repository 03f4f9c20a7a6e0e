#pragma once

#include "store/commandprogress.h"
#include "store/noteremoval.h"
#include "store/removaloutcome.h"

#include <QList>
#include <QString>

#include <optional>

// What a move did: the notes that left the active group and those that stayed there. Where
// notes stayed after their copies were listed in the target, and the copies could not leave it
// again, copiesStillListed tells why.
struct MoveOutcome {
    RemovalOutcome notes;
    std::optional<QString> copiesStillListed;
};

// Moves notes of the active group, the group named source, given by their display numbers (see
// NotePosition), top row first, to the end of the group target. Each note's new id is chosen and
// written down (see WriteMoveRecord) before any file is copied; the copies are listed in the
// target before the source lets go of the notes, and the sources are deleted last, so that a
// crash at any point leaves every note listed with its body. A note that cannot be copied, or
// whose source cannot go, stays in its group, with the reason in the outcome. Notes, ShownNotes
// and NotesStamp change only once every file is written. Throws a Failure when an id cannot be a
// file name or the target's last id is not a number (before anything is written), or when an
// index cannot be written; what the move left is then settled, or else at the next start.
MoveOutcome moveNotes(const QString& source, const QString& target, const QList<int>& numbers,
                      CommandProgress& progress);

// Where a note that a move takes back wants to be in the group it goes to: the id and the row
// it had there.
struct WantedPlace {
    QString id;
    int position;
};

// What moveRows did to the rows it was given.
struct MovedRows {
    FileStamp written;            // the source index's stamp once written
    QList<Unfinished> unfinished; // the notes that stayed, at their positions in the rows
    std::optional<QString> copiesStillListed;
    QList<RemovalOutcome::Taken> taken; // the notes that went, each with its id in the target
};

// The work of a move on any group's rows, as read from its index with stamp: the notes at
// positions go to target in the order moveNotes tells. Note i takes wanted[i]'s id while the
// target has it free, at its row as far as the ids allow (see placeFor); a note without a wanted
// place, or whose id is taken, gets the target's next id at the end. Throws FileChanged when
// another program changed the source's index since it was read, or the target's under the
// write, after what the move left is settled; a Failure as moveNotes does.
MovedRows moveRows(const QString& source, const NArray& rows, const FileStamp& stamp,
                   const QList<int>& positions, const QString& target,
                   const QList<WantedPlace>& wanted, CommandProgress& progress);
