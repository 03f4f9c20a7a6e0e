#pragma once

#include "store/trash.h"

#include <QAbstractTableModel>
#include <QBitArray>

#include <memory>

// The rows of the window of deleted notes, newest first: listed by the trash folder's names
// alone, each row's record read when a view first asks for it, so that a trash of 100,000
// notes opens at the cost of reading its folder.
class TrashListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Title, Group, Deleted };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Lists the trash again.
    void reload();
    // The entry of a row, its record read.
    const TrashEntry& entry(int row) const;
    // Every entry as listed, the records of rows not shown yet unread: what removing them
    // needs.
    QList<TrashEntry> listedEntries() const { return m_entries; }

private:
    QString text(int row, int column) const;

    mutable QList<TrashEntry> m_entries;
    mutable QBitArray m_read;
    mutable std::unique_ptr<TrashRecordReader> m_records;
};
