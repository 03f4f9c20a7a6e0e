/*
 * Fills a flat table lazily. reload() takes the listing and marks the rows unread; data() then
 * goes through text() or straight to entry(), which reads a row's record once and keeps it in the
 * list for later calls.
 */
#include "ui/main/trashlistmodel.h"

#include <QLocale>

int TrashListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

int TrashListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TrashListModel::data(const QModelIndex& index, int role) const {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text(index.row(), index.column());
    case Qt::ToolTipRole:
        return entry(index.row()).fault;
    default:
        return {};
    }
}

QVariant TrashListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    switch (section) {
    case Title:
        return QStringLiteral("Title");
    case Group:
        return QStringLiteral("Group");
    case Deleted:
        return QStringLiteral("Deleted");
    default:
        return {};
    }
}

void TrashListModel::reload() {
    beginResetModel();
    m_entries = ListTrashNames().entries;
    // One clear bit per entry, so the bits must be rebuilt together with the list: with five
    // entries, rows 0 to 4 can be tested.
    m_read = QBitArray(m_entries.size());
    m_records = std::make_unique<TrashRecordReader>();
    endResetModel();
}

// The row must lie within the list, and the reference holds only until reload() replaces that
// list.
const TrashEntry& TrashListModel::entry(int row) const {
    TrashEntry& entry = m_entries[row];
    if (!m_read.testBit(row)) {
        m_records->read(entry);
        m_read.setBit(row);
    }
    return entry;
}

QString TrashListModel::text(int row, int column) const {
    if (row < 0 || row >= m_entries.size())
        return {};
    const TrashEntry& shown = entry(row);
    switch (column) {
    // An entry with a fault is shown by its name, and its tooltip gives the fault.
    case Title:
        return shown.fault.isEmpty() ? shown.title
                                     : QStringLiteral("Damaged entry %1").arg(shown.name);
    case Group:
        return shown.group;
    case Deleted:
        return QLocale().toString(shown.deleted.toLocalTime(), QLocale::ShortFormat);
    default:
        return {};
    }
}
