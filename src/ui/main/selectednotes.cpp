/*
 * Remembers which notes are selected and current, and marks them again after Notes or ShownNotes
 * has changed. selectedNotes turns list rows into positions of Notes and keeps each note's id and
 * title with them; selectNotes finds those notes in the present Notes through positionsOf and
 * turns the positions back into rows. A note that is gone or not shown is left unmarked. The
 * model's row count must match ShownNotes before selectNotes runs, as the rows are computed from
 * ShownNotes.
 */
#include "ui/main/selectednotes.h"

#include "store/state.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

namespace {
int shownCount() {
    return int(ShownNotes.size());
}

// The list row that shows the note at a position of Notes, or -1. Search results are in
// Notes order, so the row is found by halving.
int rowOfPosition(int position) {
    const int count = shownCount();
    if (!SearchActive)
        return position < count ? count - position - 1 : -1;
    // Finds the first result not below position. With results at 2, 5 and 9, position 5 ends at
    // low = 1, which is row 3 - 1 - 1 = 1.
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (ShownNotes.position(middle) < position)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == count || ShownNotes.position(low) != position)
        return -1;
    return count - low - 1;
}

// The line break keeps id 1 with title 2x apart from id 12 with title x.
QString key(const QString& id, const QString& title) {
    return id + QLatin1Char('\n') + title;
}
} // namespace

SelectedNotes::Note SelectedNotes::noteAt(int position) {
    return {position, Notes.id(position).toString(), Notes.title(position).toString()};
}

// A position outside Notes is dropped silently, so selectedNotes can pass on the -1 of a row
// without a note.
void SelectedNotes::add(int position) {
    if (position >= 0 && position < Notes.size())
        m_notes.append(noteAt(position));
}

// Position -1 makes positionsOf look the note up by id and title.
void SelectedNotes::add(const QString& id, const QString& title) {
    m_notes.append({-1, id, title});
}

// Sorted keys make the order of selection irrelevant, while duplicates still count. Positions and
// the current note are not compared.
bool SelectedNotes::sameNotes(const SelectedNotes& other) const {
    const auto keys = [](const QList<Note>& notes) {
        QStringList all;
        for (const Note& note : notes)
            all.append(key(note.id, note.title));
        all.sort();
        return all;
    };
    return keys(m_notes) == keys(other.m_notes);
}

// Keeps the order in which the notes were added and leaves out those no longer in Notes, so the
// result can be shorter.
QList<int> SelectedNotes::positions() const {
    QList<const Note*> notes;
    for (const Note& note : m_notes)
        notes.append(&note);
    QList<int> listed = positionsOf(notes);
    listed.removeAll(-1);
    return listed;
}

// The result runs parallel to notes, with -1 for a note not found; selectNotes relies on that. A
// note still at its old position is settled at once, and the others wait in moved for a single
// pass over Notes.
QList<int> SelectedNotes::positionsOf(const QList<const Note*>& notes) {
    QList<int> positions(notes.size(), -1);
    // The current note is most often one of the selected notes as well.
    QHash<QString, QList<qsizetype>> moved;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const Note& note = *notes[i];
        const int position = note.position;
        if (position >= 0 && position < Notes.size() && Notes.id(position) == note.id &&
            Notes.title(position) == note.title)
            positions[i] = position;
        else
            moved[key(note.id, note.title)].append(i);
    }
    // Stops as soon as no note is left to find. If several rows share an id and title, the lowest
    // position wins.
    for (int position = 0; !moved.isEmpty() && position < Notes.size(); ++position) {
        const auto found =
            moved.constFind(key(Notes.id(position).toString(), Notes.title(position).toString()));
        if (found != moved.cend()) {
            for (qsizetype i : found.value())
                positions[i] = position;
            moved.erase(found);
        }
    }
    return positions;
}

SelectedNotes selectedNotes(const QTableView* list) {
    // The rows are numbered as the list shows them, which is not always ShownNotes' count: a
    // saved new note is appended to Notes, which ShownNotes shares, before the reload counts
    // it, and the row a user chose must still lead to that user's note.
    const int count = list->model()->rowCount();
    // If the model has 3 rows and ShownNotes has grown to 4, row 0 is still number 3.
    const auto positionOfRow = [count](int row) {
        const int number = count - row;
        return row >= 0 && number <= shownCount() ? NotePosition(number) : -1;
    };
    SelectedNotes notes;
    const QItemSelection selection = list->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            notes.add(positionOfRow(row));
    }
    // Without a current index the row is -1, which leaves m_current unset.
    const int position = positionOfRow(list->selectionModel()->currentIndex().row());
    if (position >= 0 && position < Notes.size())
        notes.m_current = SelectedNotes::noteAt(position);
    return notes;
}

void selectNotes(QTableView* list, const SelectedNotes& notes) {
    QList<const SelectedNotes::Note*> wanted;
    for (const SelectedNotes::Note& note : notes.m_notes)
        wanted.append(&note);
    // The current note goes last, so that positions.constLast() is its position and the entries
    // before it match m_notes.
    if (notes.m_current.position >= 0)
        wanted.append(&notes.m_current);
    const QList<int> positions = SelectedNotes::positionsOf(wanted);

    QItemSelectionModel* selectionModel = list->selectionModel();
    const QAbstractItemModel* model = list->model();
    const int lastColumn = model->columnCount() - 1;
    QList<int> rows;
    const qsizetype selectedCount = notes.m_notes.size();
    for (qsizetype i = 0; i < selectedCount; ++i) {
        const int row = positions[i] < 0 ? -1 : rowOfPosition(positions[i]);
        if (row >= 0)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype end = i;
        // Joins neighbouring rows into one range and absorbs duplicates: 1, 2, 2, 3, 7 gives 1 to
        // 3 and 7.
        while (end + 1 < rows.size() && rows[end + 1] <= rows[end] + 1)
            ++end;
        selection.select(model->index(rows[i], 0), model->index(rows[end], lastColumn));
        i = end + 1;
    }
    const int currentRow = notes.m_current.position < 0 || positions.constLast() < 0
                               ? -1
                               : rowOfPosition(positions.constLast());
    // NoUpdate moves the current row without touching the selection; the select call then replaces
    // the selection whole, leaving it empty when no note was found.
    selectionModel->setCurrentIndex(currentRow < 0 ? QModelIndex() : model->index(currentRow, 0),
                                    QItemSelectionModel::NoUpdate);
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
}
