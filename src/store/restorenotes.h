#pragma once

#include "store/commandprogress.h"
#include "store/trash.h"

#include <QList>
#include <QString>
#include <QStringList>

struct RestoreOutcome {
    struct Restored {
        QString group;
        QString id;
        bool newId = false;          // the note's own id was taken, or its record gave none
        bool groupMadeAgain = false; // its group was no longer listed
        QString title = {};
    };
    QList<Restored> restored;
    // One text for each entry that stayed in the trash, naming the file and the reason.
    QStringList stayed;
};

// Brings the entries back as notes, each into the group its record names, under its own id
// while no row and no file of the group has it, else under the group's next id; a group no
// longer listed is listed and made again at the end of the root index. An entry whose record
// is damaged, or names a group that cannot be a folder or an id that is none, goes into
// fallbackGroup, titled by its text's first line. The indexes are read from the disk as they
// are now and written with their stamps, so that another program's change is read again, never
// overwritten; the window reloads its lists afterwards. One tick an entry. Never throws for one
// entry: what stays is told in the outcome.
RestoreOutcome restoreNotes(const QList<TrashEntry>& entries, const QString& fallbackGroup,
                            CommandProgress& progress);

// restoreNotes for an undo of a delete: each entry's row goes back to places[i], the row it had
// in its group's index before the delete, as far as the ids allow (see placeFor); a note that
// has to take a new id comes at the end, as a new note does. Entries given in the order of their
// places come back in the order they had. An entry beyond places goes at the end.
RestoreOutcome restoreNotesAt(const QList<TrashEntry>& entries, const QList<int>& places,
                              const QString& fallbackGroup, CommandProgress& progress);
