#pragma once

#include <QAbstractTableModel>

// The note list's rows, produced on request from ShownNotes: the model keeps nothing but a row
// count, as a virtual list control does. Row i of L shows the display number L - i and the
// title of ShownNotes[L - i - 1].
class NoteListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // A screen reader reads the number cell, where the current row's focus lands, as the
    // number followed by the title.
    QVariant data(const QModelIndex& index, int role) const override;
    // The columns "Number" and "Title"; a row's number as the list shows it.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Sets the row count by adding or removing rows at the end, so that the selection of the
    // rows that stay keeps its positions, and tells the views that the rows that stay show
    // ShownNotes as it is now: their numbers and titles change with any change of it.
    void setCount(int count);

    // The text of one cell: the display number in column 0, the title in column 1; nothing for
    // a row outside ShownNotes.
    static QString lv1Data(int row, int column);

private:
    int m_count = 0;
};
