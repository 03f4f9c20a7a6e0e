#include "ui/main/notelistmodel.h"

#include "store/state.h"

int NoteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

int NoteListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return lv1Data(index.row(), index.column());
}

QString NoteListModel::lv1Data(int row, int column) {
    const qsizetype count = ShownNotes.size();
    if (row < 0 || row >= count)
        return {};
    if (column == 0)
        return QString::number(count - row);
    return ShownNotes.title(count - row - 1).toString();
}

void NoteListModel::setCount(int count) {
    if (count > m_count) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        beginRemoveRows({}, count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
}
