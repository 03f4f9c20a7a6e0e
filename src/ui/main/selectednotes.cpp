#include "ui/main/selectednotes.h"

#include "store/state.h"

#include <QItemSelectionModel>
#include <QTableView>

void SelectedNotes::add(const QStringList& note) {
    m_titles.insert(note.at(0), note.at(1));
}

bool SelectedNotes::contains(const QStringList& note) const {
    for (auto at = m_titles.constFind(note.at(0)); at != m_titles.cend() && at.key() == note.at(0);
         ++at) {
        if (at.value() == note.at(1))
            return true;
    }
    return false;
}

SelectedNotes selectedNotes(const QTableView* list) {
    SelectedNotes notes;
    const qsizetype count = ShownNotes.size();
    const QItemSelection selection = list->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            notes.add(ShownNotes.at(count - row - 1));
    }
    return notes;
}

void selectNotes(QTableView* list, const SelectedNotes& notes) {
    QItemSelection selection;
    if (!notes.isEmpty()) {
        const QAbstractItemModel* model = list->model();
        const int lastColumn = model->columnCount() - 1;
        const int count = int(ShownNotes.size());
        // Rows are gathered bottom up into ranges, so that a selection of every note is one
        // range and not a million.
        int rangeEnd = -1;
        for (int row = count - 1; row >= -1; --row) {
            const bool marked = row >= 0 && notes.contains(ShownNotes.at(count - row - 1));
            if (marked && rangeEnd < 0)
                rangeEnd = row;
            if (!marked && rangeEnd >= 0) {
                selection.select(model->index(row + 1, 0), model->index(rangeEnd, lastColumn));
                rangeEnd = -1;
            }
        }
    }
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}
