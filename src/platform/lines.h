#pragma once

#include <QStringView>

// Calls onLine for every line of the text. A line ends at LF, at CR LF (one break) or at a CR
// not followed by LF; the break is not part of the line. Text after the last break is one more
// line, and a break at the very end starts none, so empty text has no lines.
template <typename OnLine> void forEachLine(QStringView text, OnLine onLine) {
    const QChar* data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        onLine(QStringView(data + start, i - start));
        if (c == u'\r' && i + 1 < size && data[i + 1].unicode() == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        onLine(QStringView(data + start, size - start));
}
