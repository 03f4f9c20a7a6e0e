#pragma once

#include "store/sync/mergecopies.h"

#include <QString>
#include <QStringList>

// Merges the conflict copies found in a group's folder (names) into the group:
// - a row of an index's copy that the index lacks comes back, with the body that was written
//   with it; one whose id another note has gets a new id;
// - a body's copy that no row took becomes a note of its own beside its note, titled as the
//   other version of it (conflictTitle, with the time the copy's name tells), and told as such;
//   when an index copy lists its id under another title (an id reused here after a delete), or
//   no note has its id, it is another note: listed last, under the title the index copy gives
//   it, else under its first line as a conflict's;
// - a row the index lists but a copy lacks, whose body is gone, was deleted on the other
//   computer: it goes.
// Which body was written with which row: the engine keeps the newer version of each file under
// its name, and Syncthing names a copy after the device whose version was kept. An index copy
// and a body copy named after the same device are both the other computer's. Named after
// different devices, the index and the body were kept from different computers: the body in
// place is the one of the index copy's row, and the body's copy the one of the index's row.
// Adds what came back and what stays to report; see mergeConflictCopies for the failures.
// progress is told how much of this merge is done, from 0 to 1, as it goes; when it says to stop,
// MergeStopped is thrown before anything is written.
void mergeGroupCopies(const QString& group, const QStringList& names, MergeReport& report,
                      const MergeProgress& progress = {});
