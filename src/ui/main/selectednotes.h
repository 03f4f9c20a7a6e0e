#pragma once

#include <QMultiHash>
#include <QString>
#include <QStringList>

class QTableView;

// Notes as the list's selection marks them, by id and title, so that after the rows change
// (a reload, a search, a delete that left some notes) the same notes can be marked again,
// wherever they are now listed.
class SelectedNotes {
public:
    void add(const QStringList& note);
    bool contains(const QStringList& note) const;
    bool isEmpty() const { return m_titles.isEmpty(); }

private:
    QMultiHash<QString, QString> m_titles; // by id
};

// The notes of the selected rows of the list over ShownNotes.
SelectedNotes selectedNotes(const QTableView* list);

// Selects exactly the rows of the list that show one of the notes, in one change.
void selectNotes(QTableView* list, const SelectedNotes& notes);
