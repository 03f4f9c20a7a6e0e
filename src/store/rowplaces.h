#pragma once

#include "store/state.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

// Where a note goes back to in its group's index when an undo returns it. An index orders its
// notes as they came, each new one under a larger id than the one before it (see NextNoteId),
// and the list shows the last row on top.

// The ids a group's index and folder hold, to tell which id a note can take while notes are
// planned into the group.
class GroupIds {
public:
    GroupIds(const NArray& rows, QString group);
    // Whether a note can take id: a note id as NextNoteId gives them (no leading zeros), listed
    // by no row, taken by no note planned so far, and no file of that name in the folder.
    bool isFree(const QString& id) const;
    void take(const QString& id) { m_ids.insert(id); }

private:
    QSet<QString> m_ids;
    QString m_group;
};

// The row where a note of id goes back to near place, the row it had: no further from it than
// the ids beside it ask, so that it never lands before a larger id or after a smaller one.
qsizetype placeFor(const NArray& rows, QStringView id, qsizetype place);

// A note that comes back into a group: its row before it left, where it goes back to, and
// whether it has to come under a new id, which puts it at the end as a new note.
struct Returning {
    QString id;
    QString title;
    std::optional<qsizetype> place;
    bool newId = false;
};

// The rows with the notes back, in one pass: those of their own ids at their rows as far as the
// ids allow (see placeFor), the others at the end in their order. The notes come in the order
// of their rows, which counted the notes before them: those left with them, so that each goes
// back to its row less the notes given before it.
NArray withNotesBack(const NArray& rows, const QList<Returning>& notes);
