#include "ui/editor/bodylines.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {
// Lines a chunk holds when it is made; it may grow to twice that before it is split.
constexpr qsizetype kChunk = 256;
} // namespace

BodyLines::BodyLines(QTextDocument* document) : m_document(document) {}

void BodyLines::reload() {
    m_chunks.clear();
    m_length = 0;
    QStringList chunk;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (chunk.size() == kChunk) {
            m_chunks.append(chunk);
            chunk = QStringList();
        }
        chunk.append(block.text());
        m_length += block.length();
    }
    m_chunks.append(chunk);
    if (!m_following) {
        m_following = true;
        connect(m_document, &QTextDocument::contentsChange, this, &BodyLines::contentsChange);
    }
}

BodyLines::Lines BodyLines::lines() {
    return m_chunks;
}

QString BodyLines::join(const Lines& lines) {
    qsizetype size = 0;
    for (const QStringList& chunk : lines) {
        for (const QString& line : chunk)
            size += line.size() + 1;
    }
    QString text;
    text.reserve(size);
    for (const QStringList& chunk : lines) {
        for (const QString& line : chunk)
            text.append(line).append(QLatin1Char('\n'));
    }
    // Every line but the last ends there.
    text.chop(1);
    return text;
}

void BodyLines::changeLine(int number, const QTextBlock& block) {
    qsizetype chunk = 0;
    qsizetype offset = number;
    while (offset >= m_chunks.at(chunk).size()) {
        offset -= m_chunks.at(chunk).size();
        ++chunk;
    }
    QString& line = m_chunks[chunk][offset];
    m_length += block.length() - (line.size() + 1);
    line = block.text();
}

qsizetype BodyLines::lineCount() const {
    qsizetype count = 0;
    for (const QStringList& chunk : m_chunks)
        count += chunk.size();
    return count;
}

void BodyLines::contentsChange(int from, int, int charsAdded) {
    // The blocks from the one where the change begins to the one where its new text ends are
    // new; the blocks before and after them are the lines they were.
    const int characters = m_document->characterCount();
    const QTextBlock firstBlock = m_document->findBlock(from);
    const QTextBlock lastBlock = m_document->findBlock(qMin(from + charsAdded, characters - 1));
    if (!firstBlock.isValid() || !lastBlock.isValid()) {
        reload();
        return;
    }
    const int first = firstBlock.blockNumber();
    const int last = lastBlock.blockNumber();
    const int after = m_document->blockCount() - 1 - last;
    const qsizetype replaced = lineCount() - first - after;
    if (replaced < 0 || last < first) {
        reload();
        return;
    }
    if (replaced == 1 && first == last)
        changeLine(first, firstBlock);
    else
        replace(first, int(replaced), last);
    // A change that was not told as it happened would show here; the text is read again.
    if (m_length != characters)
        reload();
}

void BodyLines::replace(int first, int count, int last) {
    QStringList added;
    QTextBlock block = m_document->findBlockByNumber(first);
    for (int number = first; number <= last; ++number, block = block.next()) {
        added.append(block.text());
        m_length += block.length();
    }

    // The chunk and the place in it where line first stands.
    qsizetype chunk = 0;
    qsizetype offset = first;
    while (chunk < m_chunks.size() - 1 && offset >= m_chunks.at(chunk).size()) {
        offset -= m_chunks.at(chunk).size();
        ++chunk;
    }

    // A chunk emptied whole was taken from its start: what follows it comes to chunk, offset.
    for (qsizetype left = count, at = chunk, from = offset; left > 0;) {
        QStringList& lines = m_chunks[at];
        const qsizetype taken = qMin(left, lines.size() - from);
        for (qsizetype i = from; i < from + taken; ++i)
            m_length -= lines.at(i).size() + 1;
        lines.remove(from, taken);
        left -= taken;
        if (lines.isEmpty() && m_chunks.size() > 1)
            m_chunks.removeAt(at);
        else
            ++at, from = 0;
    }
    if (chunk == m_chunks.size()) {
        --chunk;
        offset = m_chunks.at(chunk).size();
    }

    const QStringList& target = m_chunks.at(chunk);
    QStringList merged = target.first(offset);
    merged += added;
    merged += target.sliced(offset);
    if (merged.size() <= 2 * kChunk) {
        m_chunks[chunk] = merged;
        return;
    }
    m_chunks.removeAt(chunk);
    for (qsizetype at = 0; at < merged.size(); at += kChunk)
        m_chunks.insert(chunk++, merged.mid(at, kChunk));
}
