#include "ui/main/notelistmodel.h"

#include "store/state.h"

#include <algorithm>

namespace {
QString numberAndTitle(int row) {
    const QString title = NoteListModel::lv1Data(row, 1);
    const QString number = NoteListModel::lv1Data(row, 0);
    return title.isEmpty() ? number : number + QLatin1Char(' ') + title;
}
} // namespace

int NoteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

int NoteListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const {
    switch (role) {
    case Qt::DisplayRole:
        return lv1Data(index.row(), index.column());
    case Qt::AccessibleTextRole:
        return index.column() == 0 ? numberAndTitle(index.row()) : lv1Data(index.row(), 1);
    default:
        return {};
    }
}

QVariant NoteListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    if (orientation == Qt::Vertical)
        return lv1Data(section, 0);
    switch (section) {
    case 0:
        return QStringLiteral("Number");
    case 1:
        return QStringLiteral("Title");
    default:
        return {};
    }
}

QString NoteListModel::lv1Data(int row, int column) {
    const qsizetype count = ShownNotes.size();
    if (row < 0 || row >= count)
        return {};
    if (column == 0)
        return QString::number(count - row);
    // With 5 notes shown, row 0 has number 5 and the title of entry 4; row 4 has number 1 and
    // entry 0.
    return ShownNotes.title(count - row - 1).toString();
}

void NoteListModel::setCount(int count) {
    const int staying = std::min(count, m_count);
    if (count > m_count) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        beginRemoveRows({}, count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
    // A table view repaints what it shows for a range of any size without a look at each row.
    // The row numbers given as header data change too, but no header is told: the list's is
    // hidden, and a header walks every section of the range.
    if (staying > 0)
        emit dataChanged(index(0, 0), index(staying - 1, columnCount() - 1),
                         {Qt::DisplayRole, Qt::AccessibleTextRole});
}
