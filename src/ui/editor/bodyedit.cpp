#include "ui/editor/bodyedit.h"

#include <QKeyEvent>
#include <QMimeData>

void BodyEdit::keyPressEvent(QKeyEvent* event) {
    // Windows' key mapper gives Shift+Tab the text "\t", which the text control would type
    // before the focus could move; X11 gives none. The text control's own focusNextPrevChild
    // keeps the focus in an editable text, so the widget's is called past it.
    if (event->key() == Qt::Key_Backtab &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QWidget::focusNextPrevChild(false); // NOLINT(bugprone-parent-virtual-call)
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool BodyEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source && source->hasText();
}

void BodyEdit::insertFromMimeData(const QMimeData* source) {
    if (!canInsertFromMimeData(source))
        return;
    const QString text = source->text();
    if (!text.isEmpty())
        insertPlainText(text);
    ensureCursorVisible();
}
