#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <algorithm>
#include <cstring>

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

// The same lines found in the bytes of an encoding in which LF and CR are single bytes that
// never occur inside another character, such as UTF-8, so that each line can be decoded alone.
// onLine gets the bytes of each line without its break.
template <typename OnLine> void forEachLine(QByteArrayView bytes, OnLine onLine) {
    // An empty view may have no data at all, which memchr must not be given.
    if (bytes.isEmpty())
        return;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    auto find = [](const char* from, const char* to, char c) {
        const void* found = std::memchr(from, c, size_t(to - from));
        return found ? static_cast<const char*>(found) : to;
    };
    // The next LF is looked for again only once it is passed, so that a file of lone CRs is
    // not searched to its end for every line.
    const char* lf = find(p, end, '\n');
    while (p < end) {
        if (lf < p)
            lf = find(p, end, '\n');
        const char* const lineEnd = find(p, lf, '\r');
        onLine(QByteArrayView(p, lineEnd - p));
        if (lineEnd == end)
            break;
        p = lineEnd + 1;
        if (*lineEnd == '\r' && p < end && *p == '\n')
            ++p;
    }
}

// Thrown by LinesInPieces for a line longer than it was told to take.
struct LineTooLong {};

// The lines of bytes that come piece by piece, as forEachLine finds them in the whole: each
// piece's complete lines go to onLine at once, and what follows its last break waits for the
// next piece. A CR at the end of a piece waits too, since an LF may follow it. A line longer
// than longest bytes throws LineTooLong as soon as it is seen, before more of it is gathered.
//
// Each byte is looked at a bounded number of times however the pieces cut the lines: the bytes
// that wait hold no break (but a CR at their end), so only a new piece is searched for one.
template <typename OnLine> class LinesInPieces {
public:
    LinesInPieces(OnLine onLine, qsizetype longest) : m_onLine(onLine), m_longest(longest) {}

    void add(QByteArrayView piece) {
        const qsizetype waited = m_pending.size();
        m_pending.append(piece);
        // A CR that waited ends its line once any byte follows it.
        const qsizetype from = std::max<qsizetype>(waited - 1, 0);
        const qsizetype end = completeLinesEnd(QByteArrayView(m_pending).sliced(from));
        if (end > 0) {
            forEachLine(QByteArrayView(m_pending).first(from + end),
                        [this](QByteArrayView line) { take(line); });
            m_pending.remove(0, from + end);
        }
        const bool crWaits = m_pending.endsWith('\r');
        if (m_pending.size() - (crWaits ? 1 : 0) > m_longest)
            throw LineTooLong();
    }

    // The text after the last break is the last line.
    void finish() {
        forEachLine(QByteArrayView(m_pending), [this](QByteArrayView line) { take(line); });
        m_pending.clear();
    }

private:
    // Where the bytes that end with a break not followed by a CR end; 0 when there is none.
    static qsizetype completeLinesEnd(QByteArrayView bytes) {
        const qsizetype lf = bytes.lastIndexOf('\n');
        const qsizetype cr =
            bytes.first(std::max<qsizetype>(bytes.size() - 1, 0)).lastIndexOf('\r');
        return std::max(lf, cr) + 1;
    }

    void take(QByteArrayView line) {
        if (line.size() > m_longest)
            throw LineTooLong();
        m_onLine(line);
    }

    OnLine m_onLine;
    qsizetype m_longest;
    QByteArray m_pending;
};
