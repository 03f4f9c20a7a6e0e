#pragma once

#include <QTableView>

// The note list's view. Its navigation keys behave as a list's do: Up, Down, Page Up, Page
// Down, Home (the first row) and End (the last row) select the row they land on, even when the
// focus is on it already; with Ctrl they move the focus alone, with Shift they extend the
// selection. A current row the view placed by itself when it took the focus is no place the
// user has been: the first key starts from the top.
class NoteListView : public QTableView {
    Q_OBJECT

public:
    using QTableView::QTableView;

    // Takes the focus with the top row current and selected alone, as if the user had gone
    // there: the next Down goes on to the second row.
    void enterAtTop();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    bool m_placedByItself = false;
};
