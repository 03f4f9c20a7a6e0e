#pragma once

#include "platform/heldlock.h"

#include <QList>
#include <QString>

// A move of notes copies their bodies into the target group, lists them there, lets the
// source group's index go of them and deletes their source bodies last, so that every listed
// note keeps its body at every moment. A move cut short (a kill, a power cut, a pulled stick)
// therefore leaves copies that the target does not list, a note that both groups list, or
// source bodies that the source no longer lists. Before its first copy a move writes down which
// note goes where, so that what it left can be settled later, touching nothing else.

struct MovedNote {
    QString sourceId;
    QString targetId;
};

// The record of a move that runs: locked from before it is put in place until it is removed,
// so that another program on the same notes folder never takes it for one cut short.
struct MoveRecord {
    QString path; // native
    HeldLock lock;
};

// Writes down, crash-safely, that the notes are copied from the group source to the given ids
// in the group target. Throws a Failure naming the file.
MoveRecord WriteMoveRecord(const QString& source, const QString& target,
                           const QList<MovedNote>& notes);

// Removes the record of a move that left nothing to settle.
void RemoveMoveRecord(MoveRecord& record);

// Settles what the move of a record left as the files stand now: a note that both groups list
// leaves the target again (the note stays in its group), a copy that the target does not list
// goes, and a source body that the source no longer lists goes. A file goes only while it
// holds what its twin in the other group holds, so that a file another program put under the
// same name stays. Removes the record unless a file could not go, and returns whether it did.
// Throws a Failure naming the file that could not be read or written.
bool SettleMove(MoveRecord& record);

// Settles every move that this computer began in the notes folder and did not finish; the
// record of one that cannot be settled stays for the next start, without a word. A record that
// came from another computer (through a sync tool, say) describes files in passage and is
// left alone, and so is one that a running program holds: its move is not cut short.
void SettleCutShortMoves();
