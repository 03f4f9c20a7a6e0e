/*
 * Lets window tests read and set the note list's selection and lay out group folders on disk. The
 * list helpers go through the view's own model, so row numbers count from 0 in the order that
 * model gives.
 */
#pragma once

#include "testfolder.h"
#include "ui/main/main.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

// The rows the note list shows, top first, as "number title".
inline QStringList shownRows(const TQuilloryMF& window) {
    QStringList rows;
    const QAbstractItemModel* model = window.lv1->model();
    for (int i = 0; i < model->rowCount(); ++i)
        rows.append(model->index(i, 0).data().toString() + ' ' +
                    model->index(i, 1).data().toString());
    return rows;
}

inline void selectRows(TQuilloryMF& window, const QList<int>& rows) {
    // Select only adds to what is selected, so without clearing first, earlier rows would stay
    // selected.
    window.lv1->clearSelection();
    for (int row : rows)
        window.lv1->selectionModel()->select(window.lv1->model()->index(row, 0),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
}

inline QList<int> selectedRows(const TQuilloryMF& window) {
    QList<int> rows;
    for (const QModelIndex& index : window.lv1->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order for its rows, so sorting makes the result comparable
    // with a fixed list.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The titles of the selected rows, top first.
inline QStringList selectedTitles(const TQuilloryMF& window) {
    QStringList titles;
    for (int row : selectedRows(window))
        titles.append(window.lv1->model()->index(row, 1).data().toString());
    return titles;
}

// A root index naming the groups, each with its folder.
inline void writeGroups(const TestFolder& folder, const QStringList& groups) {
    // Groups "A" and "B" give "A\r\nB\r\n", in the order passed.
    QByteArray index;
    for (const QString& group : groups) {
        index += group.toUtf8() + "\r\n";
        QDir().mkpath(folder.path("Notes/" + group));
    }
    folder.write("Notes/Index.txt", index);
}
