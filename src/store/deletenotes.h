#pragma once

#include "store/commandprogress.h"
#include "store/noteremoval.h"
#include "store/removaloutcome.h"

#include <QList>
#include <QString>

// Deletes notes of the active group, the group named group, given by their display numbers
// (see NotePosition), top row first. Their bodies go into the trash with their titles (see
// TrashNotes for the order of the records, the index and the bodies); a note whose body cannot
// go is listed again and left in the outcome with the reason. Notes,
// ShownNotes and NotesStamp change only once every file is written. Throws a Failure when an
// id cannot be a file name (before anything is written), the trash cannot take the records (then
// nothing has changed) or an index cannot be written.
RemovalOutcome deleteNotes(const QString& group, const QList<int>& numbers,
                           CommandProgress& progress);

// What trashRows did to the rows it was given.
struct TrashedRows {
    FileStamp written;      // the index's stamp once written
    QList<Unfinished> kept; // the notes that stayed listed, at their positions in the rows
    QList<RemovalOutcome::Taken> taken; // the notes whose bodies went into the trash
};

// The work of a delete on any group's rows, as read from its index with stamp: the notes at
// positions leave the index and their bodies go into the trash, in the order deleteNotes tells.
// Throws FileChanged when another program changed the index since it was read (then nothing
// has changed), and a Failure as deleteNotes does.
TrashedRows trashRows(const QString& group, const NArray& rows, const FileStamp& stamp,
                      const QList<int>& positions, CommandProgress& progress);
