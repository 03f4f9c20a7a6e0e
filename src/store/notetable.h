#pragma once

#include <QList>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <limits>

// An ordered list of note rows, kept compact: the ids and titles of all rows lie back to back
// in one block of text, and a row is where its id starts and how long its id and title are.
// A million notes are then a few allocations, not three each, and a reload frees and builds
// a few blocks. A note row reads as [0] id, [1] title.
//
// A list can instead hold search-result rows: positions into a list of notes, read through
// it, so that a search copies no titles. Such a row reads as [0] id, [1] title and [2] its
// position in the notes as decimal text. The notes must keep those positions while the
// results are read.
//
// Copies share their data until one of them changes.
class NArray {
public:
    NArray();
    NArray(std::initializer_list<QStringList> rows);

    static NArray results(const NArray* notes, QList<int> positions);

    // The longest id or title a row can hold, in UTF-16 units.
    static constexpr qsizetype kLongestField = std::numeric_limits<int>::max();

    qsizetype size() const { return d->notes ? d->positions.size() : d->rows.size(); }
    bool isEmpty() const { return size() == 0; }
    bool isResults() const { return d->notes != nullptr; }
    void clear();

    // The fields of a row. The views hold until the list changes.
    QStringView id(qsizetype row) const;
    QStringView title(qsizetype row) const;
    // Where a result row points in its notes; a note row's own place.
    int position(qsizetype row) const { return d->notes ? d->positions.at(row) : int(row); }

    QStringList at(qsizetype row) const;
    QStringList operator[](qsizetype row) const { return at(row); }
    QStringList last() const { return at(size() - 1); }
    QStringList constLast() const { return last(); }

    // Note rows only.
    void reserve(qsizetype rows, qsizetype characters);
    void append(QStringView id, QStringView title);
    void append(const QStringList& row) { append(row.at(0), row.at(1)); }
    // A row whose fields are Latin-1, as ASCII text is, widened straight into the text.
    void append(QLatin1StringView id, QLatin1StringView title);
    void setTitle(qsizetype row, QStringView title);
    void removeLast();
    void removeAt(qsizetype row) { removeRows({int(row)}); }
    // Result rows only.
    void setPosition(qsizetype row, int position);
    // Removes the rows at the given ascending row numbers, in one pass.
    void removeRows(const QList<int>& ascending);

    bool contains(const QStringList& row) const;
    bool operator==(const NArray& other) const;
    bool operator!=(const NArray& other) const { return !(*this == other); }
    bool isSharedWith(const NArray& other) const { return d == other.d; }

    class const_iterator {
    public:
        const_iterator(const NArray* list, qsizetype row) : m_list(list), m_row(row) {}
        QStringList operator*() const { return m_list->at(m_row); }
        const_iterator& operator++() {
            ++m_row;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return m_row != other.m_row; }

    private:
        const NArray* m_list;
        qsizetype m_row;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    template <typename Text> void appendFields(Text id, Text title);

    struct Row {
        qsizetype start; // of the id in text; the title follows it
        int idLength;
        int titleLength;
    };
    struct Data : QSharedData {
        QString text;
        QList<Row> rows;
        QList<int> positions;
        const NArray* notes = nullptr;
    };
    QSharedDataPointer<Data> d;
};

// The readers are inline: a search reads every title of a million notes on each keystroke.

inline QStringView NArray::id(qsizetype row) const {
    if (d->notes)
        return d->notes->id(d->positions.at(row));
    const Row& at = d->rows.at(row);
    return QStringView(d->text).mid(at.start, at.idLength);
}

inline QStringView NArray::title(qsizetype row) const {
    if (d->notes)
        return d->notes->title(d->positions.at(row));
    const Row& at = d->rows.at(row);
    return QStringView(d->text).mid(at.start + at.idLength, at.titleLength);
}
