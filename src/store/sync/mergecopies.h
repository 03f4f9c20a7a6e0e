#pragma once

#include "store/sync/mergereport.h"

#include <QMap>
#include <QStringList>

#include <functional>

// Merging what a sync engine leaves beside the store's files when two computers changed them
// while apart (see copynames.h). Nothing another computer wrote is left unlisted: rows of
// a group index's conflict copy come back into the index, a body's conflict copy becomes a
// note beside its note, group names of the root index's conflict copy come back into the root
// index. Two computers that merge the same files write the same bytes, so that the engine
// sees no new conflict.

// What a look through the notes folder found, by name.
struct FoundCopies {
    QStringList root;                  // conflict copies in the notes folder
    QMap<QString, QStringList> groups; // conflict copies in the folder of each group
    QStringList folders;               // the folders in the notes folder
};

// Thrown from the merge's steps when progress says to stop.
struct MergeStopped {};

// Merges the conflict copies found, and the groups whose folders came back or share one
// folder. Every file is read again: a copy gone since it was found is passed over. A copy is
// deleted only once what it held is written and synced into the store; one that cannot be merged
// stays as it is and is named in the report, as is a write that failed. When another program
// changed an index meanwhile, what was merged until then is whole, and the report asks for a later
// run to merge the rest. When the root index cannot be read, the report tells why. progress is told
// how much of the merge is done, from 0 to 1, as it goes, and answers whether to go on: a merge
// told to stop (the program ends) stops within moments, before its next write, leaving what it
// has not written for a later merge, and says so in the report. Touches none of the window's
// lists: it may run on a thread of its own.
using MergeProgress = std::function<bool(double done)>;
MergeReport mergeConflictCopies(const FoundCopies& found, const MergeProgress& progress = {});
