// Fuzzes the readers of the index files: the bytes of an input are a group index and a root
// index as another program or a hand edit may have left them.

#include "fuzzcheck.h"

#include "platform/failure.h"
#include "platform/programfolder.h"
#include "platform/textcodec.h"
#include "store/indexfiles.h"

#include <QStringDecoder>

#include <cstdint>

namespace {
const QString kGroup = QStringLiteral("Default");
const QString kGroupIndex = QStringLiteral("Notes/Default/Index.txt");
const QString kRootIndex = QStringLiteral("Notes/Index.txt");

// The lines of an index file, found the plain way: the whole file decoded at once, then split
// with Qt's own string functions. Only the mark at the start goes: a U+FEFF after it is text.
QStringList referenceLines(const QByteArray& bytes) {
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        text = decodeMarkedText(bytes).text;
    } else {
        QByteArrayView rest(bytes);
        if (rest.startsWith("\xEF\xBB\xBF"))
            rest = rest.sliced(3);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        text = decoder.decode(rest);
    }
    if (text.isEmpty())
        return {};
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A break at the very end ends the last line and starts none.
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

// An index file has no byte-order mark, and a reader skips one at its start: a first entry
// that starts with U+FEFF is written as what reads back as a mark, so the file format itself
// cannot give that U+FEFF back.
bool startsWithMark(const QString& firstEntry) {
    return firstEntry.startsWith(QChar(0xFEFF));
}

void checkNoBreaks(const QString& entry) {
    FUZZ_CHECK(!entry.contains(QLatin1Char('\r')) && !entry.contains(QLatin1Char('\n')));
}

// Fails with the first entry that differs when got is not expected; entries are rows or group
// names, as noun says.
template <typename Entry>
void checkSameEntries(const QList<Entry>& got, const QList<Entry>& expected, const char* noun,
                      const char* what) {
    if (got == expected)
        return;
    std::fprintf(stderr, "%s: %lld %ss, expected %lld\n", what, (long long)got.size(), noun,
                 (long long)expected.size());
    const Entry none{QStringLiteral("<none>")};
    for (qsizetype i = 0; i < qMax(got.size(), expected.size()); ++i) {
        const Entry& a = i < got.size() ? got[i] : none;
        const Entry& b = i < expected.size() ? expected[i] : none;
        if (a != b) {
            std::fprintf(stderr, "%s %lld: %s\n   expected %s\n", noun, (long long)i,
                         escaped(a).constData(), escaped(b).constData());
            break;
        }
    }
    fuzzFailure(__FILE__, __LINE__, what);
}

QList<QStringList> rowsOf(const NArray& table) {
    QList<QStringList> rows;
    for (const QStringList& row : table)
        rows.append(row);
    return rows;
}

void fuzzNotesIndex(const QByteArray& bytes) {
    putFile(kGroupIndex, bytes.constData(), bytes.size());
    const NArray rows = ReadNotesIndex(kGroup);
    QList<QStringList> expected;
    for (const QString& line : referenceLines(bytes))
        expected.append(SplitLine(line, QLatin1Char(':')));
    for (const QStringList& row : rows) {
        FUZZ_CHECK(row.size() == 2);
        checkNoBreaks(row[0]);
        checkNoBreaks(row[1]);
        FUZZ_CHECK(!row[0].contains(QLatin1Char(':')));
    }
    checkSameEntries(rowsOf(rows), expected, "row",
                     "ReadNotesIndex differs from decoding the whole file");

    WriteNotesIndex(kGroup, rows);
    if (rows.isEmpty() || !startsWithMark(rows[0][0]))
        checkSameEntries(rowsOf(ReadNotesIndex(kGroup)), rowsOf(rows), "row",
                         "WriteNotesIndex then ReadNotesIndex");
}

void fuzzGroupsIndex(const QByteArray& bytes) {
    putFile(kRootIndex, bytes.constData(), bytes.size());
    const GArray groups = ReadGroupsIndex();
    for (const QString& group : groups)
        checkNoBreaks(group);
    checkSameEntries(groups, referenceLines(bytes), "group",
                     "ReadGroupsIndex differs from decoding the whole file");
    WriteGroupsIndex(groups);
    if (groups.isEmpty() || !startsWithMark(groups[0]))
        checkSameEntries(ReadGroupsIndex(), groups, "group",
                         "WriteGroupsIndex then ReadGroupsIndex");
}

void fuzzSplitLine(const QByteArray& bytes) {
    const QString line = QString::fromUtf8(bytes);
    const QStringList fields = SplitLine(line, QLatin1Char(':'));
    FUZZ_CHECK(fields.size() == 2);
    if (line.contains(QLatin1Char(':'))) {
        FUZZ_CHECK(fields.join(QLatin1Char(':')) == line);
        FUZZ_CHECK(!fields[0].contains(QLatin1Char(':')));
    } else {
        FUZZ_CHECK(fields[0].isEmpty() && fields[1] == line);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FUZZ_CHECK(fuzzStoreReady());
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        fuzzNotesIndex(bytes);
        fuzzGroupsIndex(bytes);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "unexpected Failure: %s\n", failure.what());
        fuzzFailure(__FILE__, __LINE__, "no Failure for a readable index");
    }
    fuzzSplitLine(bytes);
    return 0;
}
