/*
 * Joins the texts of the document's blocks, with the line break put before each block but the
 * first, so that none trails the last line.
 */
#include "ui/editor/bodytext.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

QString bodyText(const QPlainTextEdit* body) {
    return bodyText(body->document());
}

QString bodyText(const QTextDocument* document) {
    QString text;
    text.reserve(document->characterCount());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin())
            text.append(QLatin1Char('\n'));
        text.append(block.text());
    }
    return text;
}
