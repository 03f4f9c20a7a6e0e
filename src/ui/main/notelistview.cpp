/*
 * Makes plain navigation keys select the row they land on, and tells a current row the user
 * reached from one that came with the focus. focusInEvent sets m_placedByItself, moveCursor reads
 * it to start from the top, and a key press, a mouse press or enterAtTop clears it.
 */
#include "ui/main/notelistview.h"

#include <QKeyEvent>

namespace {
bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}
} // namespace

void NoteListView::enterAtTop() {
    setFocus(Qt::OtherFocusReason);
    // Cleared after setFocus, which can run focusInEvent and set it.
    m_placedByItself = false;
    const QModelIndex top = model()->index(0, 0);
    if (!top.isValid())
        return;
    setCurrentIndex(top);
    scrollTo(top);
}

void NoteListView::focusInEvent(QFocusEvent* event) {
    // Read before the base class runs, since that may make a row current; a row that was current
    // already is left as the user's.
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid())
        m_placedByItself = true;
}

void NoteListView::mousePressEvent(QMouseEvent* event) {
    m_placedByItself = false;
    QTableView::mousePressEvent(event);
}

QModelIndex NoteListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const int rows = model()->rowCount();
    if (rows == 0)
        return {};
    const auto row = [this](int r) { return model()->index(r, 0); };
    // QTableView takes Home and End along the row; here they go to the first and last row.
    switch (cursorAction) {
    case MoveHome:
        return row(0);
    case MoveEnd:
        return row(rows - 1);
    default:
        break;
    }
    if (m_placedByItself || !currentIndex().isValid())
        return cursorAction == MovePageDown ? QTableView::moveCursor(cursorAction, modifiers)
                                            : row(0);
    return QTableView::moveCursor(cursorAction, modifiers);
}

void NoteListView::keyPressEvent(QKeyEvent* event) {
    // Arrow keys on the keypad carry KeypadModifier and still count as unmodified.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!isNavigationKey(event->key()) || modifiers != Qt::NoModifier) {
        QTableView::keyPressEvent(event);
        // Cleared only after the base class has handled the key, because it calls moveCursor,
        // which still needs the flag.
        m_placedByItself = false;
        return;
    }
    // QAbstractItemView selects nothing when the current row does not move, as on the top row
    // after Home or Up; a list selects the row the key lands on all the same.
    const QModelIndex target = moveCursor(
        [&] {
            switch (event->key()) {
            case Qt::Key_Up:
                return MoveUp;
            case Qt::Key_Down:
                return MoveDown;
            case Qt::Key_PageUp:
                return MovePageUp;
            case Qt::Key_PageDown:
                return MovePageDown;
            case Qt::Key_Home:
                return MoveHome;
            // Stands for End, the one navigation key left; a key added to isNavigationKey needs
            // its own case here.
            default:
                return MoveEnd;
            }
        }(),
        modifiers);
    m_placedByItself = false;
    event->accept();
    if (!target.isValid())
        return;
    // Without modifiers this selects the row alone and makes it where Shift extends from.
    setCurrentIndex(target);
    scrollTo(target);
}
