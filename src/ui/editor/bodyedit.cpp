/*
 * Puts pasted and dropped data through one check: without text it changes nothing, and empty text
 * only scrolls to the cursor.
 */
#include "ui/editor/bodyedit.h"

#include <QMimeData>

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
