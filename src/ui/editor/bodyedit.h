#pragma once

#include <QPlainTextEdit>

// The note body's text control. Whatever reaches it from the clipboard or a drop is taken as
// plain text, read through QMimeData::text() alone: Qt 6.4's own insertion looks at the first
// of the source's formats without checking that there is one, and crashes on an X clipboard
// whose owner has gone, which offers none; it also turns Markdown into formatted text.
// Shift+Tab goes back to the previous control whatever text the key carries.
class BodyEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
