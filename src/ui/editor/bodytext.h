#pragma once

#include <QString>

class QPlainTextEdit;
class QTextDocument;

// The body's text with "\n" between its lines and every other character as the document holds
// it. QPlainTextEdit::toPlainText() would turn a no-break space into a space and a line
// separator into a line break, so a note opened and saved would change.
QString bodyText(const QPlainTextEdit* body);
QString bodyText(const QTextDocument* document);
