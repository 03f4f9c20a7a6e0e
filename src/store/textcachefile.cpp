/*
 * Writes and reads a file of note bodies that can be searched by id without loading it whole.
 * Writer streams the key and the bodies behind a blank header, noting where each body starts;
 * commit() then adds the sorted table and the digest and goes back to fill in the header.
 * Reader::open() checks header, key and digest in one pass and only then maps the file, after
 * which body(), id() and find() follow the table into the mapping. Both sides must feed the digest
 * the same bytes in the same order, and the structs are stored as they lie in memory.
 */
#include "store/textcachefile.h"

#include "platform/failure.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace textcache {

namespace {
const QByteArray kMark = QByteArrayLiteral("\x89QTXT\r\n\x1a");
// A machine of the other byte order would read this as 0x04030201, so check() refuses the file
// there instead of misreading its numbers.
constexpr quint32 kByteOrder = 0x01020304;
constexpr quint32 kVersion = 1;
constexpr qsizetype kHeaderSize = 64;
constexpr qsizetype kBodyHeaderSize = 48;
const QString kCannotWrite = QStringLiteral("Could not write the search's copy of the notes");

struct Header {
    char mark[8];
    quint32 byteOrder;
    quint32 version;
    quint64 count;
    quint64 table;
    quint64 fileSize;
    quint64 keyLength;
    quint64 reserved[2];
};
static_assert(sizeof(Header) == kHeaderSize);

struct BodyHeader {
    quint64 id;
    quint64 fileNumber;
    qint64 size;
    qint64 modified;
    qint64 changed;
    quint32 kind;
    quint32 length;
};
static_assert(sizeof(BodyHeader) == kBodyHeaderSize);

// Rounds up to a multiple of 8: 5 gives 12 & ~7 = 8, and 8 stays 8. At most 7 bytes of kZeros are
// ever needed.
qsizetype padded(qsizetype size) {
    return (size + 7) & ~qsizetype(7);
}

const char kZeros[8] = {};
} // namespace

bool idNumber(QStringView id, quint64& number) {
    if (id.isEmpty() || id.size() > 20 || (id.size() > 1 && id[0] == u'0'))
        return false;
    quint64 value = 0;
    for (const QChar c : id) {
        if (c < u'0' || c > u'9')
            return false;
        const quint64 digit = quint64(c.unicode() - u'0');
        // Tests before multiplying, since the product would wrap. The largest id,
        // 18446744073709551615, passes: before its last digit, value equals the limit
        // 1844674407370955161. With 6 as last digit the limit is one lower, and the id is refused.
        if (value > (~quint64(0) - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    number = value;
    return true;
}

std::unique_ptr<Reader> Reader::open(const QString& path, QByteArrayView key) {
    std::unique_ptr<Reader> reader(new Reader);
    reader->m_file.setFileName(path);
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() < kHeaderSize + 8 ||
        !reader->m_file.open(QIODevice::ReadOnly) || !reader->check(key))
        return nullptr;
    // check() has to come first: it sets the size mapped here and the table's place and count. The
    // mapping lasts as long as m_file, which the reader owns.
    reader->m_bytes = reader->m_file.map(0, reader->m_fileSize);
    if (!reader->m_bytes)
        return nullptr;
    return reader;
}

quint64 Reader::word(qsizetype offset) const {
    quint64 value;
    std::memcpy(&value, m_bytes + offset, sizeof value);
    return value;
}

// The file is read through once, not mapped, so that its pages count as the program's only once
// a search reads them. A file that passes the digest is taken as written; every offset is
// still checked where it is followed (see body()), so that no file, however made, makes a
// read leave the mapping.
bool Reader::check(QByteArrayView key) {
    m_fileSize = m_file.size();
    Header header;
    if (m_file.read(reinterpret_cast<char*>(&header), kHeaderSize) != kHeaderSize)
        return false;
    if (QByteArrayView(header.mark, 8) != kMark || header.byteOrder != kByteOrder ||
        header.version != kVersion || header.fileSize != quint64(m_fileSize) ||
        header.keyLength != quint64(key.size()))
        return false;
    m_bodiesStart = kHeaderSize + padded(key.size());
    const quint64 digestAt = quint64(m_fileSize) - 8;
    // Example: a key of 5 bytes puts the first body at 72; one body with 5 bytes of text takes 48
    // + 8, so the table is at 128, the digest at 136 and the count (136 - 128) / 8 = 1. The table
    // is compared with digestAt first because the unsigned subtraction would otherwise wrap.
    if (header.table < quint64(m_bodiesStart) || header.table > digestAt ||
        (digestAt - header.table) % 8 != 0 || header.count != (digestAt - header.table) / 8)
        return false;
    ContentDigest digest;
    QByteArray piece;
    for (qint64 left = qint64(digestAt) - kHeaderSize; left > 0; left -= piece.size()) {
        piece = m_file.read(std::min<qint64>(left, 1 << 20));
        if (piece.isEmpty())
            return false;
        // True on the first piece only, which begins with the key. A file made for another key of
        // the same length is refused here, before the rest is read.
        if (left == qint64(digestAt) - kHeaderSize && !piece.startsWith(key))
            return false;
        digest.add(piece);
    }
    digest.add(QByteArrayView(reinterpret_cast<const char*>(&header), kHeaderSize));
    quint64 stored;
    if (m_file.read(reinterpret_cast<char*>(&stored), 8) != 8 || stored != digest.value())
        return false;
    m_count = qsizetype(header.count);
    m_table = qsizetype(header.table);
    return true;
}

Body Reader::body(qsizetype at) const {
    const quint64 offset = bodyOffset(at);
    Body body;
    if (!isBodyAt(offset))
        return body;
    BodyHeader header;
    std::memcpy(&header, m_bytes + offset, sizeof header);
    // A kind above 2 has no enumerator, so the cast below is reached only with a named one. On
    // refusal the body goes back as constructed, with Kind::Nothing and no text.
    if (offset + kBodyHeaderSize + header.length > quint64(m_table) || header.kind > 2)
        return body;
    body.id = header.id;
    body.kind = Kind(header.kind);
    // Writer::add() stores size -1 for a body without a file; the other stamp fields then stay at
    // their defaults.
    body.stamp.exists = header.size >= 0;
    if (body.stamp.exists) {
        body.stamp.size = header.size;
        body.stamp.fileNumber = header.fileNumber;
        body.stamp.modified = header.modified;
        body.stamp.changed = header.changed;
    }
    // A view into the mapping, not a copy: it must not outlive the reader.
    body.text = QByteArrayView(reinterpret_cast<const char*>(m_bytes) + offset + kBodyHeaderSize,
                               qsizetype(header.length));
    return body;
}

bool Reader::isBodyAt(quint64 offset) const {
    return offset >= quint64(m_bodiesStart) && offset % 8 == 0 &&
           offset + kBodyHeaderSize <= quint64(m_table);
}

// An id of a place that holds no body is none: looked for, it is not found.
quint64 Reader::id(qsizetype at) const {
    const quint64 offset = bodyOffset(at);
    // The id is the first field of BodyHeader, so the word at the body's start is enough.
    return isBodyAt(offset) ? word(qsizetype(offset)) : 0;
}

// Tries the hint first, which spares a caller going through ids in order the search. Otherwise it
// halves the range down to the first id not below the wanted one: among 3, 7, 9, looking for 8
// ends at 9, which differs, so the result is -1.
qsizetype Reader::find(quint64 wanted, qsizetype hint) const {
    if (hint >= 0 && hint < m_count && id(hint) == wanted)
        return hint;
    qsizetype low = 0;
    qsizetype high = m_count;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (id(middle) < wanted)
            low = middle + 1;
        else
            high = middle;
    }
    return low < m_count && id(low) == wanted ? low : -1;
}

Writer::Writer(const QString& path, QByteArrayView key) : m_file(path), m_key(key.toByteArray()) {
    QDir().mkpath(QFileInfo(path).path());
    if (!m_file.open(QIODevice::WriteOnly))
        fail(kCannotWrite, path, m_file.errorString());
    // The header is written last, once its numbers are known; the digest covers it last too.
    const char header[kHeaderSize] = {};
    // Written past put() on purpose: these zeros are replaced later and must not enter the digest,
    // so m_at is set by hand.
    if (m_file.write(header, kHeaderSize) != kHeaderSize)
        fail(kCannotWrite, path, m_file.errorString());
    m_at = kHeaderSize;
    put(m_key);
    put(QByteArrayView(kZeros, padded(m_key.size()) - m_key.size()));
}

void Writer::put(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
        fail(kCannotWrite, m_file.fileName(), m_file.errorString());
    // The digest and m_at advance only with bytes the file has accepted, which keeps every offset
    // taken from m_at true.
    m_digest.add(bytes);
    m_at += quint64(bytes.size());
}

void Writer::add(const Body& body) {
    // Noted before put() moves m_at, so it points at the body's header. After a key of 5 bytes the
    // first body starts at 72; with 5 bytes of text the next starts at 72 + 48 + 8 = 128.
    m_offsets.emplace_back(body.id, m_at);
    BodyHeader header{};
    header.id = body.id;
    header.size = body.stamp.exists ? body.stamp.size : -1;
    header.fileNumber = body.stamp.fileNumber;
    header.modified = body.stamp.modified;
    header.changed = body.stamp.changed;
    header.kind = quint32(body.kind);
    header.length = quint32(body.text.size());
    put(QByteArrayView(reinterpret_cast<const char*>(&header), sizeof header));
    put(body.text);
    put(QByteArrayView(kZeros, padded(body.text.size()) - body.text.size()));
}

void Writer::commit() {
    // The sort must be stable: equal ids stay in the order they were added, so unique() keeps the
    // first. A dropped body's bytes remain in the file, but no table entry leads to them.
    std::stable_sort(m_offsets.begin(), m_offsets.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_offsets.erase(std::unique(m_offsets.begin(), m_offsets.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    m_offsets.end());
    Header header{};
    std::memcpy(header.mark, kMark.constData(), 8);
    header.byteOrder = kByteOrder;
    header.version = kVersion;
    header.count = m_offsets.size();
    // Taken before the loop, while m_at is still the table's start; fileSize is taken after it,
    // when m_at is where the digest goes.
    header.table = m_at;
    for (const auto& [id, offset] : m_offsets)
        put(QByteArrayView(reinterpret_cast<const char*>(&offset), sizeof offset));
    header.fileSize = m_at + 8;
    header.keyLength = quint64(m_key.size());
    const QByteArrayView headerBytes(reinterpret_cast<const char*>(&header), sizeof header);
    m_digest.add(headerBytes);
    const quint64 digest = m_digest.value();
    // The digest goes at the end, then the finished header over the blank one. If a step fails,
    // QSaveFile's commit has not taken place and the old file stays.
    if (m_file.write(reinterpret_cast<const char*>(&digest), sizeof digest) != sizeof digest ||
        !m_file.seek(0) || m_file.write(headerBytes.data(), headerBytes.size()) != kHeaderSize ||
        !m_file.flush() || !m_file.commit())
        fail(kCannotWrite, m_file.fileName(), m_file.errorString());
}

} // namespace textcache
