/*
 * Keeps a list of notes in one of two forms. A plain table stores the ids and titles of all rows
 * in a single text, with a small entry per row for the start and the two lengths. A results list
 * holds a pointer to another table and positions instead. Changing text or adding rows is for
 * plain tables, setPosition for results, and removeRows works on either.
 */
#include "store/notetable.h"

#include "platform/heap.h"

#include <QtGlobal>

NArray::NArray() : d(new Data) {}

NArray::NArray(std::initializer_list<QStringList> rows) : NArray() {
    for (const QStringList& row : rows)
        append(row);
}

NArray NArray::results(const NArray* notes, QList<int> positions) {
    NArray list;
    // Only the pointer is kept, so the table must outlive the list.
    list.d->notes = notes;
    list.d->positions = std::move(positions);
    return list;
}

void NArray::clear() {
    d = new Data;
}

QStringList NArray::at(qsizetype row) const {
    QStringList fields{id(row).toString(), title(row).toString()};
    if (d->notes)
        fields.append(QString::number(position(row)));
    return fields;
}

void NArray::reserve(qsizetype rows, qsizetype characters) {
    d->rows.reserve(rows);
    d->text.reserve(characters);
    // Comes after both reserves, because reserving may move the buffers.
    adviseLargePages(d->rows.constData(), std::size_t(rows) * sizeof(Row));
    adviseLargePages(d->text.constData(), std::size_t(characters) * sizeof(QChar));
}

template <typename Text> void NArray::appendFields(Text id, Text title) {
    Q_ASSERT(!d->notes);
    Data* data = d.data();
    // The entry takes the text's size before the text grows: with 10 characters stored, id "7" and
    // title "Milk" give the entry 10, 1, 4.
    data->rows.append({data->text.size(), int(id.size()), int(title.size())});
    data->text.append(id);
    data->text.append(title);
}

void NArray::append(QStringView id, QStringView title) {
    appendFields(id, title);
}

void NArray::append(QLatin1StringView id, QLatin1StringView title) {
    appendFields(id, title);
}

void NArray::setTitle(qsizetype row, QStringView title) {
    Q_ASSERT(!d->notes);
    // The row moves to the end of the text; its old place is left unused until the next reload.
    Data* data = d.data();
    // A copy, because appending to the text may move the buffer the id is read from.
    const QString id = this->id(row).toString();
    // The order survives only when the last row moves; any other row would now have its text
    // behind that of later rows.
    data->rowsInTextOrder = data->rowsInTextOrder && row == data->rows.size() - 1;
    data->rows[row] = {data->text.size(), int(id.size()), int(title.size())};
    data->text.append(id);
    data->text.append(title);
}

void NArray::removeLast() {
    Q_ASSERT(!d->notes);
    d->rows.removeLast();
}

void NArray::setPosition(qsizetype row, int position) {
    Q_ASSERT(d->notes);
    d->positions[row] = position;
}

// Closes the gaps in one pass: removing 1 and 3 from A, B, C, D moves C to place 1 and cuts the
// size to 2. The numbers must rise without duplicates, since a repeated one would never match
// again and the removals after it would be skipped.
void NArray::removeRows(const QList<int>& ascending) {
    if (ascending.isEmpty())
        return;
    auto compact = [&](auto& rows) {
        qsizetype kept = 0;
        auto next = ascending.cbegin();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (next != ascending.cend() && *next == i)
                ++next;
            else
                rows[kept++] = rows[i];
        }
        rows.resize(kept);
    };
    Data* data = d.data();
    if (data->notes)
        compact(data->positions);
    else
        compact(data->rows);
}

bool NArray::contains(const QStringList& row) const {
    for (qsizetype i = 0; i < size(); ++i) {
        // In a results list at() adds the position as a third field, so a row of two fields
        // matches nothing there.
        if (at(i) == row)
            return true;
    }
    return false;
}

bool NArray::operator==(const NArray& other) const {
    if (size() != other.size() || isResults() != other.isResults())
        return false;
    for (qsizetype i = 0; i < size(); ++i) {
        // Compares what the rows say and not where their text lies, so a table changed by setTitle
        // can equal a freshly loaded one.
        if (id(i) != other.id(i) || title(i) != other.title(i) || position(i) != other.position(i))
            return false;
    }
    return true;
}
