#pragma once

#include "store/removaloutcome.h"
#include "store/state.h"

#include <QList>
#include <QString>

// The bookkeeping that a delete and a move share: the notes a command took, the index written
// without them, and the lists once they are out.

// Which rows a command took, for the bookkeeping after its loop.
struct Processed {
    QList<int> notePositions;  // in Notes, before the command
    QList<int> shownPositions; // in ShownNotes

    void add(int number, int position);
    // Drops the processed notes whose positions in Notes are given.
    void drop(const QList<int>& positions);
};

// A note that a command could not finish, and why.
struct Unfinished {
    int position; // in Notes, before the command
    QString reason;
};

QList<int> positionsOf(const QList<Unfinished>& unfinished);

// notes without the notes at the given positions, as rows that read through notes: what an
// index is written from before Notes itself changes, without a copy of a large group's rows.
NArray notesWithout(QList<int> positions, const NArray& notes = Notes);

// Takes the processed notes out of Notes, in place, and out of the rows the list shows, now that
// the index written has the stamp written: the search-result rows left point at their notes' new
// positions. Gives the outcome, whose unfinished notes are found where Notes holds them now.
RemovalOutcome takeOut(const Processed& processed, const FileStamp& written,
                       const QList<Unfinished>& unfinished);
