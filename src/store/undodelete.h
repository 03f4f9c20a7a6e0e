#pragma once

#include "store/removaloutcome.h"
#include "store/undohistory.h"

#include <QList>
#include <QString>

// The step that takes a delete of notes of group back: the notes come back from their trash
// entries with their titles and bodies, into their group, under their own ids while free and at
// their rows as far as the ids allow (see restoreNotesAt). A group removed since is made again,
// a note whose id was taken since gets a new one, and an entry no longer in the trash (emptied,
// or restored from the trash window since) stays out: each is told. The indexes are read as
// they are on disk and written with their stamps, so that a change made since is never
// overwritten. Its inverse deletes the same notes again, by their ids, titles and bodies as the
// undo left them; a note changed or gone since is told and left alone.
Reversal deleteReversal(const QString& group, const QList<RemovalOutcome::Taken>& deleted);
