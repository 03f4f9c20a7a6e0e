#pragma once

#include "store/state.h"

#include <QString>
#include <QStringView>

// Where a note goes back to in its group's index when an undo returns it. An index orders its
// notes as they came, each new one under a larger id than the one before it (see NextNoteId),
// and the list shows the last row on top.

// Whether a note can take id in the group whose index holds rows: a note id as NextNoteId gives
// them (no leading zeros), listed by no row, and no file of that name in the group's folder.
bool idIsFree(const NArray& rows, const QString& group, const QString& id);

// The row where a note of id goes back to near place, the row it had: no further from it than
// the ids beside it ask, so that it never lands before a larger id or after a smaller one.
qsizetype placeFor(const NArray& rows, QStringView id, qsizetype place);

// The rows with a row for id and title inserted at place.
NArray withRowAt(const NArray& rows, qsizetype place, const QString& id, const QString& title);
