#pragma once

#include "platform/filestamp.h"
#include "store/cutshortadds.h"
#include "store/state.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The body file of a note a command adds to a group.
struct NewBody {
    QString id;
    QByteArray bytes;
};

// How the bodies of new notes reach the disk, and what a failed index write takes back.
struct NewBodyRules {
    // Each body is synced as it is written and its stamp given back: for the one or two bodies
    // of the editor's save. Otherwise one sync of the file system makes all of them durable
    // before the index is written, which costs far less for the many bodies of a merge.
    bool syncEach = false;
    // A body refuses a file that has appeared at its name since its id was chosen: for a body
    // that another program wrote, whose name nothing may take over.
    bool refuseExisting = false;
    // When the index was changed by another program meanwhile (FileChanged), the bodies go
    // again: a save runs once more on the fresh lists and takes ids of its own. A merge keeps
    // them, since the other computer's merge of the same copies lists the same bodies.
    bool takeBackWhenIndexChanged = false;
    // What the next start does with the bodies should a kill leave them unlisted.
    WhenCutShort whenCutShort = WhenCutShort::Trashed;
};

// The stamps of what writeBodiesThenIndex wrote.
struct WrittenNotes {
    FileStamp index;
    QList<FileStamp> bodies; // in the order given, where each body was synced as it was written
};

// Writes the bodies of notes new to a group, makes them durable, and only then rewrites the
// group's index from rows, which lists them, provided the index still has the stamp expected:
// a crash leaves files that no index lists, never a listed note without its body, and a record
// of them that the next start settles (SettleCutShortAdds). When a step
// fails, the bodies written go again, unless the index lists them after all (it was replaced
// before the error), or rules keep them. Throws as writeFileSafely and WriteNotesIndex do.
WrittenNotes writeBodiesThenIndex(const QString& group, const NArray& rows,
                                  const FileStamp& expected, const QList<NewBody>& bodies,
                                  const NewBodyRules& rules);
