#pragma once

#include <QList>
#include <QString>

class QTableView;

// The notes the list's selection and current row mark, so that after the rows change (a
// search, a reload, a delete that left some notes) the same notes are marked again, wherever
// they are now listed, and no other. Each note is held by its id and title and by where it
// stood in Notes, which finds it at once while Notes has not changed.
class SelectedNotes {
public:
    // Adds the note at a position of Notes.
    void add(int position);
    // Adds a note by its id and title, wherever it is listed.
    void add(const QString& id, const QString& title);

    // Whether both hold the same notes, in any order.
    bool sameNotes(const SelectedNotes& other) const;
    // Where the notes are listed in Notes now; a note no longer listed has none.
    QList<int> positions() const;

private:
    struct Note {
        int position = -1;
        QString id;
        QString title;
    };
    static Note noteAt(int position);
    // Where each note is listed in Notes now, or -1: where it stood, unless Notes changed under
    // it, else the first row of its id and title.
    static QList<int> positionsOf(const QList<const Note*>& notes);

    QList<Note> m_notes;
    Note m_current;

    friend SelectedNotes selectedNotes(const QTableView* list);
    friend void selectNotes(QTableView* list, const SelectedNotes& notes);
};

// The notes of the selected rows and the current row of the list over ShownNotes.
SelectedNotes selectedNotes(const QTableView* list);

// Selects exactly the rows of the list that show one of the notes, in one change, and makes
// the current note's row current; with no current note shown, no row is.
void selectNotes(QTableView* list, const SelectedNotes& notes);
