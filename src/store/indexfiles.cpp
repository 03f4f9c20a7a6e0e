#include "store/indexfiles.h"

#include "platform/failure.h"
#include "platform/lines.h"
#include "platform/programfolder.h"
#include "platform/replacefile.h"
#include "platform/safefile.h"
#include "platform/stampedfile.h"
#include "platform/textcodec.h"
#include "store/paths.h"

#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
const QByteArrayView kUtf8Mark("\xEF\xBB\xBF");

constexpr qsizetype kPieceSize = 1 << 20;

// Calls onLine with every line of an index file. A UTF-8 file, as all of ours are, is read
// piece by piece and split into lines as bytes, and onLine gets each line's bytes to decode
// alone, so the file is never held whole; a UTF-16 file, which only another program writes,
// is decoded whole first and onLine gets each line's text. Gives the file's stamp.
template <typename OnLine> FileStamp forEachIndexLine(const QString& file, OnLine onLine) {
    const QString action = QStringLiteral("read the index");
    // A longer line could hold a field longer than a row of the table can.
    constexpr qsizetype kLongestLine = NArray::kLongestField;
    try {
        return memoryGuarded(action, file, [&] {
            enum class Start { Unread, Utf8, Utf16 } start = Start::Unread;
            QByteArray utf16;
            LinesInPieces<OnLine&> lines(onLine, kLongestLine);
            const FileStamp stamp =
                readInPiecesStamped(file, kPieceSize, [&](QByteArrayView piece) {
                    if (start == Start::Unread) {
                        // A mark is three bytes at most; every piece but the last is far longer.
                        const bool wide =
                            piece.startsWith("\xFF\xFE") || piece.startsWith("\xFE\xFF");
                        start = wide ? Start::Utf16 : Start::Utf8;
                        if (piece.startsWith(kUtf8Mark))
                            piece = piece.sliced(kUtf8Mark.size());
                    }
                    if (start == Start::Utf16)
                        utf16.append(piece);
                    else
                        lines.add(piece);
                });
            if (start == Start::Utf16) {
                forEachLine(decodeMarkedText(utf16).text, [&](QStringView line) {
                    if (line.size() > kLongestLine)
                        throw LineTooLong();
                    onLine(line);
                });
            } else {
                lines.finish();
            }
            return stamp;
        });
    } catch (const LineTooLong&) {
        fail(QStringLiteral("Cannot read the index"), file,
             QStringLiteral("A line is longer than %1 bytes, more than a note's id and title "
                            "may be")
                 .arg(kLongestLine));
    }
}

bool isAscii(QByteArrayView bytes) {
    uchar seen = 0;
    for (const char c : bytes)
        seen |= uchar(c);
    return seen < 0x80;
}

// Decodes part of a line alone.
QString decodeField(QByteArrayView utf8) {
    // Most titles are ASCII, which Latin-1 decodes alike and faster.
    if (isAscii(utf8))
        return QString::fromLatin1(utf8.data(), utf8.size());
    return decodeUtf8(utf8);
}

QString decodeField(QStringView text) {
    return text.toString();
}

// A line's id and title, split as SplitLine(line, ':') splits it. For a line's UTF-8 bytes:
// ':' is ASCII and never part of another character, so the two parts decode to what the whole
// line decodes to.
template <typename Text> struct Fields {
    Text id;
    Text title;
};

Fields<QByteArrayView> splitFields(QByteArrayView line) {
    const void* colon = std::memchr(line.data(), ':', size_t(line.size()));
    if (!colon)
        return {QByteArrayView(), line};
    const qsizetype at = static_cast<const char*>(colon) - line.data();
    return {line.first(at), line.sliced(at + 1)};
}

Fields<QStringView> splitFields(QStringView line) {
    const qsizetype at = line.indexOf(QLatin1Char(':'));
    if (at < 0)
        return {QStringView(), line};
    return {line.first(at), line.sliced(at + 1)};
}

// Appends a line as a row. An ASCII line, as most are, goes into the table without any
// decoding.
void appendRow(NArray& rows, QByteArrayView line) {
    const Fields<QByteArrayView> fields = splitFields(line);
    if (isAscii(line))
        rows.append(QLatin1StringView(fields.id), QLatin1StringView(fields.title));
    else
        rows.append(decodeField(fields.id), decodeField(fields.title));
}

void appendRow(NArray& rows, QStringView line) {
    const Fields<QStringView> fields = splitFields(line);
    rows.append(fields.id, fields.title);
}

// Narrows ASCII text into out, one byte a unit, and tells whether it was all ASCII (else out
// holds garbage). Sixteen units at a time where SSE2 is there.
bool narrowAscii(QStringView text, char* out) {
    const char16_t* in = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    char16_t seen = 0;
#ifdef __SSE2__
    __m128i seenWide = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
        seenWide = _mm_or_si128(seenWide, _mm_or_si128(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        seenWide = _mm_or_si128(seenWide, units);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(units, _mm_setzero_si128()));
    }
    const __m128i outside = _mm_and_si128(seenWide, _mm_set1_epi16(short(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, _mm_setzero_si128())) != 0xFFFF)
        return false;
#endif
    for (; i < size; ++i) {
        seen |= in[i];
        out[i] = char(in[i]);
    }
    return seen < 0x80;
}

// Encodes the lines of an index file as UTF-8 into a buffer that goes to the file whenever it
// is full, so that writing a large index needs no copy of it in memory.
class IndexWriter {
public:
    explicit IndexWriter(const PutBytes& put) : put(put) {}
    IndexWriter(const IndexWriter&) = delete;
    IndexWriter& operator=(const IndexWriter&) = delete;

    // Appends a field. Fields are always separated by ASCII, so encoding each alone gives the
    // bytes of encoding the whole text at once, a surrogate without its partner included.
    void field(QStringView text) {
        // At most 3 bytes for every UTF-16 unit.
        if (3 * text.size() > kSize - used)
            flush();
        if (3 * text.size() > kSize) {
            put(text.toUtf8());
            return;
        }
        char* out = buffer.data() + used;
        if (narrowAscii(text, out)) {
            used += text.size();
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        std::memcpy(out, utf8.constData(), size_t(utf8.size()));
        used += utf8.size();
    }

    // Appends a note row's line: id, ':', title, CR LF. A row of ASCII, as most are, is
    // narrowed straight into the buffer; any other row is encoded field by field.
    void row(QStringView id, QStringView title) {
        const qsizetype length = id.size() + title.size() + 3;
        if (length > kSize - used)
            flush();
        if (length <= kSize - used) {
            char* out = buffer.data() + used;
            if (narrowAscii(id, out) && narrowAscii(title, out + id.size() + 1)) {
                out[id.size()] = ':';
                out[length - 2] = '\r';
                out[length - 1] = '\n';
                used += length;
                return;
            }
        }
        field(id);
        separator(':');
        field(title);
        lineEnd();
    }

    void separator(char c) {
        if (used == kSize)
            flush();
        buffer[used++] = c;
    }

    void lineEnd() {
        separator('\r');
        separator('\n');
    }

    void flush() {
        if (used > 0)
            put(QByteArrayView(buffer.data(), used));
        used = 0;
    }

private:
    static constexpr qsizetype kSize = qsizetype(256) * 1024;
    const PutBytes& put;
    std::vector<char> buffer = std::vector<char>(kSize);
    qsizetype used = 0;
};
} // namespace

QStringList SplitLine(QStringView line, QChar separator) {
    const qsizetype at = line.indexOf(separator);
    if (at < 0)
        return {QString(), line.toString()};
    return {line.left(at).toString(), line.mid(at + 1).toString()};
}

GArray ReadGroupsIndex(FileStamp* stamp) {
    return readGroupNames(nativePath(rootIndexPath()), stamp);
}

GArray readGroupNames(const QString& file, FileStamp* stamp) {
    GArray groups;
    const FileStamp read =
        forEachIndexLine(file, [&](auto line) { groups.append(decodeField(line)); });
    if (stamp)
        *stamp = read;
    return groups;
}

FileStamp WriteGroupsIndex(const GArray& groups, const FileStamp* expected) {
    return writeFileStamped(
        nativePath(rootIndexPath()),
        [&](const PutBytes& put) {
            IndexWriter out(put);
            for (const QString& group : groups) {
                out.field(group);
                out.lineEnd();
            }
            out.flush();
        },
        expected);
}

NArray ReadNotesIndex(const QString& group, FileStamp* stamp) {
    return readNoteRows(nativePath(groupIndexPath(group)), stamp);
}

NArray readNoteRows(const QString& path, FileStamp* stamp) {
    const QString file = settledPath(path);
    const FileStamp before = fileStamp(file);
    if (stamp)
        *stamp = before;
    NArray rows;
    // A link is read, and so refused, even where it leads nowhere.
    if (!before.exists)
        return rows;
    // Room for what the file holds, so that the text is not copied as it grows: no more
    // characters than bytes, and rows of about the length of the ones we write.
    memoryGuarded(QStringLiteral("read the index"), file,
                  [&] { rows.reserve(before.size / 32, before.size); });
    const FileStamp read = forEachIndexLine(file, [&](auto line) { appendRow(rows, line); });
    if (stamp)
        *stamp = read;
    return rows;
}

void ForEachNoteRow(const QString& group,
                    const std::function<void(const QString& id, const QString& title)>& onRow) {
    const QString file = settledPath(nativePath(groupIndexPath(group)));
    if (!fileStamp(file).exists)
        return;
    forEachIndexLine(file, [&](auto line) {
        const auto fields = splitFields(line);
        onRow(decodeField(fields.id), decodeField(fields.title));
    });
}

FileStamp WriteNotesIndex(const QString& group, const NArray& rows, const FileStamp* expected) {
    return writeFileStamped(
        nativePath(groupIndexPath(group)),
        [&](const PutBytes& put) {
            IndexWriter out(put);
            for (qsizetype row = 0; row < rows.size(); ++row)
                out.row(rows.id(row), rows.title(row));
            out.flush();
        },
        expected);
}
