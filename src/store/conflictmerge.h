#pragma once

#include <QList>
#include <QMap>
#include <QStringList>

// Merging what a sync engine leaves beside the store's files when two computers changed them
// while apart (see conflictcopies.h). Nothing another computer wrote is left unlisted: rows of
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

// A conflict copy left as it is.
struct Unmerged {
    QString path; // native
    QString reason;
};

// What came back into the store, and what could not, to be told in one box.
struct MergeReport {
    QStringList notes;        // the notes added, each as "title" (group)
    QStringList groups;       // the groups added back
    QStringList joined;       // groups joined with another of the same folder: "work" into "Work"
    QList<Unmerged> unmerged; // copies that stay, with why
    bool wroteIndex = false;  // an index was rewritten: the loaded lists are older than the disk
    bool lookAgain = false;   // another program changed an index meanwhile: merge again later

    bool isEmpty() const {
        return notes.isEmpty() && groups.isEmpty() && joined.isEmpty() && unmerged.isEmpty();
    }
};

// Merges the conflict copies found, and the groups whose folders came back or share one
// folder. Every file is read again: a copy gone since it was found is passed over. A copy is
// deleted only once what it held is written and synced into the store; one that cannot be merged
// stays as it is and is named in the report, as is a write that failed. When another program
// changed an index meanwhile, what was merged until then is whole, and the report asks for a later
// run to merge the rest. Throws a Failure when the root index cannot be read.
MergeReport mergeConflictCopies(const FoundCopies& found);
