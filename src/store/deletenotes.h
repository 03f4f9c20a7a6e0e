#pragma once

#include "store/commandprogress.h"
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
