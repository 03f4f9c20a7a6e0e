#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A conflict copy left as it is.
struct Unmerged {
    QString path;  // native
    QString group; // whose folder holds it; empty for the notes folder
    QString reason;
};

// A note changed on two computers at the same time, and the note that holds the other version.
struct KeptVersion {
    QString note;
    QString kept;
    QString group;
};

// What came back into the store, and what could not, to be told in one box.
struct MergeReport {
    QStringList notes;           // the notes added, each as "title" (group)
    QList<KeptVersion> versions; // of the notes added, those that are a note's other version
    QStringList groups;       // the groups listed again with notes changed while removed elsewhere
    QStringList joined;       // groups joined with another of the same folder: "work" into "Work"
    QList<Unmerged> unmerged; // copies that stay, with why
    bool lookAgain = false;   // another program changed an index meanwhile: merge again later
    // A copy of the root index made moments ago names a group whose folder is not here: the
    // engine may still be bringing it, or its removal. The copy waits for the next merge, and
    // the list for the copy, so that it never shows the other computer's version alone.
    bool rootWaits = false;
    bool stopped = false; // told to stop before its end
    // Why the merge could not go on (the root index cannot be read), as the error box shows
    // it; the rest of the report is then empty. Empty when the merge ran.
    QString failure;

    bool isEmpty() const {
        return notes.isEmpty() && groups.isEmpty() && joined.isEmpty() && unmerged.isEmpty();
    }
    // Whether anything deserves a word: what merely came back is simply listed.
    bool isWorthTelling() const {
        return !versions.isEmpty() || !groups.isEmpty() || !joined.isEmpty() || !unmerged.isEmpty();
    }
};
