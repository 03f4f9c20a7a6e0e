/*
 * Finds ids and rows for notes that come back into a group's index. GroupIds tells whether a note
 * can keep its id, placeFor fits one id near a wanted row, and withNotesBack merges the returning
 * notes into the rows in one pass.
 */
#include "store/rowplaces.h"

#include "platform/names.h"
#include "platform/programfolder.h"
#include "store/paths.h"

#include <QFileInfo>

#include <algorithm>

namespace {
// Whether one id comes before another in the order ids are given: as numbers, for ids without
// leading zeros are the longer the larger.
bool comesBefore(QStringView id, QStringView other) {
    // "9" comes before "10" by length, "19" before "20" by text.
    return id.size() != other.size() ? id.size() < other.size() : id < other;
}
} // namespace

GroupIds::GroupIds(const NArray& rows, QString group) : m_group(std::move(group)) {
    m_ids.reserve(rows.size());
    for (qsizetype row = 0; row < rows.size(); ++row)
        m_ids.insert(rows.id(row).toString());
}

bool GroupIds::isFree(const QString& id) const {
    // isNoteId goes first because noteBodyPath throws for an id that is not a number.
    return isNoteId(id) && !id.startsWith(QLatin1Char('0')) && !m_ids.contains(id) &&
           !QFileInfo::exists(nativePath(noteBodyPath(m_group, id)));
}

qsizetype placeFor(const NArray& rows, QStringView id, qsizetype place) {
    place = std::min(place, rows.size());
    // At most one of the two loops moves. In rows 1, 2, 5, 6, id 4 wanted at 4 climbs past 6 and 5
    // to 2. Only neighbours are compared, so a hand-sorted index keeps its order.
    while (place > 0 && comesBefore(id, rows.id(place - 1)))
        --place;
    while (place < rows.size() && comesBefore(rows.id(place), id))
        ++place;
    return place;
}

NArray withNotesBack(const NArray& rows, const QList<Returning>& notes) {
    struct Placed {
        qsizetype place;
        qsizetype note;
    };
    QList<Placed> placed;
    QList<qsizetype> atEnd;
    qsizetype before = 0;
    qsizetype characters = rows.text().size();
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const Returning& note = notes[i];
        characters += note.id.size() + note.title.size();
        if (note.place && !note.newId)
            placed.append(
                {placeFor(rows, note.id, std::max<qsizetype>(*note.place - before, 0)), i});
        else
            atEnd.append(i);
        // Wanted places count the rows removed with the note, so earlier notes are subtracted,
        // even those with new ids. With 2 and 3 gone from 1 to 5, places 1 and 2 both become 1,
        // and the stable sort keeps 2 ahead of 3.
        if (note.place)
            ++before;
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.place < b.place; });
    NArray back;
    back.reserve(rows.size() + notes.size(), characters);
    auto next = placed.cbegin();
    // Runs one step past the last row, for notes placed at the very end.
    for (qsizetype row = 0; row <= rows.size(); ++row) {
        for (; next != placed.cend() && next->place == row; ++next)
            back.append(notes[next->note].id, notes[next->note].title);
        if (row < rows.size())
            back.append(rows.id(row), rows.title(row));
    }
    for (qsizetype i : atEnd)
        back.append(notes[i].id, notes[i].title);
    return back;
}
