/*
 * Checks how index files are read, written and numbered: the root index with one group name a
 * line, and each group's index with rows of id, colon and title. Most tests make a TestFolder,
 * place bytes below Notes, call the store's functions and compare the result with exact bytes or
 * rows. Others run the line splitters or NextNoteId on values in memory, with no file at all.
 * Where a test has a table, its _data slot fills it and QFETCH takes one row of it for each run.
 */
#include "platform/failure.h"
#include "platform/lines.h"
#include "store/helper.h"
#include "testfolder.h"

#include <QProcess>
#include <QtTest>

// Qt Test runs the private slots as tests and pairs a table with its test by name alone:
// splitLine_data feeds splitLine. Renaming one of a pair without the other leaves the test with no
// columns to fetch.
class TestIndexFiles : public QObject {
    Q_OBJECT

private slots:
    void splitLine_data();
    void splitLine();
    void rootIndexBytes();
    void readLines_data();
    void readLines();
    void readNotesRows();
    void roundTrip();
    void emptyList();
    void missingGroupIndex();
    void indexThatIsAFolder();
    void hugeLine();
    void largeIndexRoundTrip();
    void rowsOfEveryLength();
    void breaksAcrossReadPieces_data();
    void breaksAcrossReadPieces();
    void piecesOfEverySize();
    void longLineInTinyPieces();
    void lineTooLong_data();
    void lineTooLong();
    void nextNoteId_data();
    void nextNoteId();
    void nextNoteIdRefusesNonNumbers_data();
    void nextNoteIdRefusesNonNumbers();
    void deletedIdsComeBack();
    void unsafeGroupNamesAreRefused_data();
    void unsafeGroupNamesAreRefused();
    void indexSetAsideIsRead_data();
    void indexSetAsideIsRead();
};

void TestIndexFiles::splitLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "12:Shopping list"
                           << "12"
                           << "Shopping list";
    QTest::newRow("colon in title") << "3:Ideas: later"
                                    << "3"
                                    << "Ideas: later";
    QTest::newRow("empty title") << "7:"
                                 << "7"
                                 << "";
    QTest::newRow("no colon") << "Groceries"
                              << ""
                              << "Groceries";
    QTest::newRow("empty line") << ""
                                << ""
                                << "";
}

void TestIndexFiles::splitLine() {
    QFETCH(QString, line);
    QFETCH(QString, id);
    QFETCH(QString, title);
    // The first colon alone separates, so "3:Ideas: later" gives "3" and "Ideas: later". A line
    // without a colon is a title with an empty id, not an id with an empty title, and the result
    // has two parts even for an empty line.
    QCOMPARE(SplitLine(line, QLatin1Char(':')), QStringList({id, title}));
}

void TestIndexFiles::rootIndexBytes() {
    TestFolder folder;
    QDir().mkpath(folder.path("Notes"));
    WriteGroupsIndex({"Default", "Work"});
    // The last entry ends in CR LF like the others, and no UTF-8 mark is put in front.
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nWork\r\n"));
    QCOMPARE(ReadGroupsIndex(), GArray({"Default", "Work"}));
}

void TestIndexFiles::readLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    const QStringList ab{"a", "b"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << ab;
    QTest::newRow("no final break") << QByteArray("a\r\nb") << ab;
    // The literal is cut after the mark because a hex escape takes as many hex digits as follow
    // it: "\xBFa" would be read as one escape. The same cut is made below wherever a letter from a
    // to f comes after an escape.
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                              "a\r\nb\r\n")
                                << ab;
    QTest::newRow("LF only") << QByteArray("a\nb\n") << ab;
    QTest::newRow("lone CR") << QByteArray("a\rb") << ab;
    // UTF-16 text holds NUL bytes, at which a QByteArray made from a bare literal would end, so
    // the length is given: 2 bytes of mark and 3 units of 2 bytes make 8.
    QTest::newRow("UTF-16LE with lone CR") << QByteArray("\xFF\xFE"
                                                         "a\0\r\0b\0",
                                                         8)
                                           << ab;
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF\0a\0\r\0\n\0b", 10) << ab;
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << QStringList();
    // A break ends an entry rather than separating two, so two breaks give two empty entries and
    // not three. By the same rule a file without bytes gives no entry at all.
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QStringList({"", ""});
    // CR LF counts once and the CR after it again, which leaves an empty entry between "a" and
    // "b".
    QTest::newRow("CR LF CR is two breaks")
        << QByteArray("a\r\n\rb") << QStringList({"a", "", "b"});
    // A byte that cannot occur in UTF-8 becomes U+FFFD and the text around it is kept: a damaged
    // index is still read.
    QTest::newRow("invalid UTF-8") << QByteArray("a\xFFz\r\n") << QStringList({"a\uFFFDz"});
    // After the mark come the two bytes of "a" and a single byte with no partner, which reads as
    // one U+FFFD instead of being dropped.
    QTest::newRow("UTF-16 odd byte") << QByteArray("\xFF\xFE"
                                                   "a\0b",
                                                   5)
                                     << QStringList({QString("a\uFFFD")});
    // NUL does not end an entry: all three characters come back.
    QTest::newRow("NUL byte") << QByteArray("a\0b\r\n", 5)
                              << QStringList({QString::fromUtf8("a\0b", 3)});
    QTest::newRow("non-ASCII") << QByteArray("Stra\xC3\x9F"
                                             "e\r\n\xC3\x84rger\r\n")
                               << QStringList({"Straße", "Ärger"});
    QTest::newRow("lone CRs before an LF")
        << QByteArray("a\rb\rc\nd\r\n") << QStringList({"a", "b", "c", "d"});
    // One mark at the start of the file is taken off. A second one right behind it, or one at the
    // start of a later line, belongs to the entry as U+FEFF.
    QTest::newRow("mark after the file's mark is text")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "a\r\n\xEF\xBB\xBF\r\n")
        << QStringList({QStringLiteral("\uFEFFa"), QStringLiteral("\uFEFF")});
}

void TestIndexFiles::readLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    TestFolder folder;
    folder.write("Notes/Index.txt", bytes);
    QCOMPARE(ReadGroupsIndex(), entries);
    // Whatever style of break a table row uses, no part of a break may be left in an entry, since
    // writing it back would then split it in two.
    for (const QString& entry : ReadGroupsIndex()) {
        QVERIFY(!entry.contains(QLatin1Char('\r')));
        QVERIFY(!entry.contains(QLatin1Char('\n')));
    }
}

void TestIndexFiles::readNotesRows() {
    TestFolder folder;
    folder.write("Notes/Work/Index.txt",
                 "12:Shopping list\r\n3:Ideas: later\r\n7:\r\nGroceries\r\n\r\n");
    // Rows that lack an id or a title are kept in their places, and the blank last line gives a
    // row of two empty strings. None is skipped or reported as an error.
    const NArray expected{
        {"12", "Shopping list"}, {"3", "Ideas: later"}, {"7", ""}, {"", "Groceries"}, {"", ""}};
    QCOMPARE(ReadNotesIndex("Work"), expected);
}

void TestIndexFiles::roundTrip() {
    TestFolder folder;
    QDir().mkpath(folder.path("Notes/Work"));
    // Titles that a careless reader or writer would change: further colons, characters of two and
    // four UTF-8 bytes, right-to-left text, no text, and U+FEFF first or alone. The last two test
    // that the mark's bytes are taken off at the start of the file only.
    const NArray rows{{"1", "Ideas: later: much later"},
                      {"2", "Straße 😀 שלום"},
                      {"3", ""},
                      {"4", QStringLiteral("\uFEFFmarked")},
                      {"5", QStringLiteral("\uFEFF")}};
    WriteNotesIndex("Work", rows);
    QCOMPARE(folder.read("Notes/Work/Index.txt"),
             QString("1:Ideas: later: much later\r\n2:Straße 😀 שלום\r\n3:\r\n"
                     "4:")
                     .toUtf8() +
                 "\xEF\xBB\xBFmarked\r\n5:\xEF\xBB\xBF\r\n");
    QCOMPARE(ReadNotesIndex("Work"), rows);
}

void TestIndexFiles::emptyList() {
    TestFolder folder;
    QDir().mkpath(folder.path("Notes/Work"));
    WriteNotesIndex("Work", {});
    // No rows still make a file, of zero bytes, so an empty group differs on disk from one whose
    // index is missing.
    QVERIFY(folder.exists("Notes/Work/Index.txt"));
    QCOMPARE(folder.read("Notes/Work/Index.txt"), QByteArray());
    const NArray rows = ReadNotesIndex("Work");
    QVERIFY(rows.isEmpty());
    QCOMPARE(NextNoteId(rows), QString("1"));
}

void TestIndexFiles::missingGroupIndex() {
    TestFolder folder;
    // A missing index reads as no rows and is not a failure. Reading must also leave the disk as
    // it was, so the group's folder is not made on the way.
    QVERIFY(ReadNotesIndex("Work").isEmpty());
    QVERIFY(!folder.exists("Notes/Work"));
}

void TestIndexFiles::indexThatIsAFolder() {
    TestFolder folder;
    // mkpath makes a folder of the last part too, so Index.txt exists but cannot be opened as a
    // file. Unlike a missing index this has to be a Failure: taken for an empty list, it would
    // hide the group's notes.
    QDir().mkpath(folder.path("Notes/Work/Index.txt"));
    try {
        ReadNotesIndex("Work");
        QFAIL("a folder was read as an index");
    } catch (const Failure& failure) {
        // The message has to name the full path, so that the user can find what stands in the way.
        QVERIFY2(failure.text().contains(folder.path("Notes/Work/Index.txt")),
                 qPrintable(failure.text()));
    }
    QVERIFY_THROWS_EXCEPTION(Failure, WriteNotesIndex("Work", {{"1", "a"}}));
}

void TestIndexFiles::hugeLine() {
    TestFolder folder;
    const QByteArray title(10 * 1024 * 1024, 'x');
    // The title alone spans ten of the reader's one-megabyte pieces. The second row shows that
    // reading goes on correctly after it, and its missing final break is added when the rows are
    // written again.
    folder.write("Notes/Work/Index.txt", "1:" + title + "\r\n2:b");
    const NArray rows = ReadNotesIndex("Work");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][1].size(), title.size());
    QCOMPARE(rows[1], QStringList({"2", "b"}));
    WriteNotesIndex("Work", rows);
    QCOMPARE(folder.read("Notes/Work/Index.txt"), "1:" + title + "\r\n2:b\r\n");
}

void TestIndexFiles::largeIndexRoundTrip() {
    // Far more than one buffer of the writer, with multi-byte titles across its boundaries.
    TestFolder folder;
    QDir().mkpath(folder.path("Notes/Work"));
    NArray rows;
    QByteArray expected;
    for (int id = 1; id <= 30000; ++id) {
        // Two of three titles hold characters of two and four bytes and every third is digits
        // only: row 1 is "1:Straße 1 😀" and row 3 is "3:3". The changing lengths put the writer's
        // buffer boundaries at different places within the rows.
        const QString title = id % 3 ? QStringLiteral("Straße %1 😀").arg(id) : QString::number(id);
        rows.append({QString::number(id), title});
        expected += QByteArray::number(id) + ':' + title.toUtf8() + "\r\n";
    }
    WriteNotesIndex("Work", rows);
    QCOMPARE(folder.read("Notes/Work/Index.txt"), expected);
    QCOMPARE(ReadNotesIndex("Work"), rows);
}

// ASCII rows are narrowed sixteen and eight units at a time: every length, with a character
// outside ASCII (or a lone surrogate) at every place, writes the bytes of its UTF-8.
void TestIndexFiles::rowsOfEveryLength() {
    TestFolder folder;
    QDir().mkpath(folder.path("Notes/Work"));
    NArray rows;
    QByteArray expected;
    int id = 0;
    for (int length = 0; length <= 40; ++length) {
        // Place -1 stands for a title left wholly ASCII. With lengths from 0 to 40 and three odd
        // characters this makes 2583 rows, all written in one call.
        for (int at = -1; at < length; ++at) {
            // U+0080 is the first character beyond ASCII, and U+00E9 is a common one of two bytes.
            // U+D800 alone is half of a pair and has no UTF-8 form, so the expected bytes are
            // those toUtf8 gives for it, and the rows are not read back.
            for (const QChar odd : {QChar(0xE9), QChar(0x80), QChar(0xD800)}) {
                QString title(length, 'a');
                if (at >= 0)
                    title[at] = odd;
                rows.append({QString::number(++id), title});
                expected += QByteArray::number(id) + ':' + title.toUtf8() + "\r\n";
            }
        }
    }
    WriteNotesIndex("Work", rows);
    QCOMPARE(folder.read("Notes/Work/Index.txt"), expected);
}

void TestIndexFiles::breaksAcrossReadPieces_data() {
    QTest::addColumn<QByteArray>("around");  // the bytes at the end of the first megabyte...
    QTest::addColumn<QByteArray>("after");   // ...and those that follow it
    QTest::addColumn<QStringList>("titles"); // of the rows after the long first one
    // A CR that ends a piece cannot be judged until the next byte is known: with an LF it is one
    // break, and with anything else it is a break by itself. Taking it for a break and then
    // counting the LF too would add an empty row here.
    QTest::newRow("CR | LF") << QByteArray("\r") << QByteArray("\n2:b\r\n") << QStringList({"b"});
    QTest::newRow("lone CR | line") << QByteArray("\r") << QByteArray("2:b") << QStringList({"b"});
    QTest::newRow("CR LF | line") << QByteArray("\r\n") << QByteArray("2:b\n")
                                  << QStringList({"b"});
    QTest::newRow("CR | CR") << QByteArray("\r") << QByteArray("\r2:b") << QStringList({"", "b"});
    // é is C3 A9 in UTF-8. Decoding each piece by itself would turn both halves into U+FFFD.
    QTest::newRow("character split")
        << QByteArray("\xC3") << QByteArray("\xA9\r\n2:\xC3\xA9") << QStringList({"é"});
}

// Index files are read a megabyte at a time: a break or a character across two pieces reads
// as it does in one.
void TestIndexFiles::breaksAcrossReadPieces() {
    QFETCH(QByteArray, around);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, titles);
    TestFolder folder;
    const qsizetype piece = 1 << 20;
    // The two bytes of "1:", the filling and the bytes of around come to exactly 1048576, so the
    // first byte of after opens the second piece. This holds only while piece equals the reader's
    // own size; with another value the test would pass without testing the boundary.
    const QByteArray first = "1:" + QByteArray(piece - 2 - around.size(), 'x') + around;
    folder.write("Notes/Work/Index.txt", first + after);
    const NArray rows = ReadNotesIndex("Work");
    QCOMPARE(rows.size(), titles.size() + 1);
    // The split character adds one to the first title, as its C3 was counted as a byte of around:
    // 1048573 letters and é make 1048574 characters. Breaks add nothing.
    QCOMPARE(rows[0][1].size(), piece - 2 - around.size() + (around == "\xC3" ? 1 : 0));
    for (qsizetype i = 0; i < titles.size(); ++i)
        QCOMPARE(rows[i + 1][1], titles[i]);
}

namespace {
// The lines LinesInPieces gives for the text cut into pieces of the given size.
QList<QByteArray> linesInPieces(QByteArrayView text, qsizetype pieceSize, qsizetype longest) {
    QList<QByteArray> lines;
    LinesInPieces splitter([&](QByteArrayView line) { lines.append(line.toByteArray()); }, longest);
    for (qsizetype at = 0; at < text.size(); at += pieceSize)
        splitter.add(text.sliced(at, std::min(pieceSize, text.size() - at)));
    splitter.finish();
    return lines;
}
} // namespace

// However the pieces cut the text, its lines are those of the whole.
void TestIndexFiles::piecesOfEverySize() {
    // Twenty bytes with the breaks mixed and doubled. After "ddd" come CR, CR LF and CR, which end
    // "ddd" and two empty lines before "e".
    const QByteArray text = "a\r\nbb\rc\n\n\r\r\nddd\r\r\n\re";
    QList<QByteArray> whole;
    forEachLine(QByteArrayView(text),
                [&](QByteArrayView line) { whole.append(line.toByteArray()); });
    // forEachLine on the uncut text is first checked against a list written by hand; otherwise
    // both splitters could agree on the same mistake.
    QCOMPARE(whole, QList<QByteArray>({"a", "bb", "c", "", "", "", "ddd", "", "", "e"}));
    // Sizes from 1 to 20 put a cut between every two neighbouring bytes at least once, also inside
    // each CR LF. The limit is the length of the text, so it cannot interfere.
    for (qsizetype size = 1; size <= text.size(); ++size)
        QCOMPARE(linesInPieces(text, size, text.size()), whole);
}

// A long line that comes a byte at a time is gathered in time linear in its length: were the
// gathered bytes searched again for each piece, the 16 MB would take hours.
void TestIndexFiles::longLineInTinyPieces() {
    const QByteArray longLine(16 * 1024 * 1024, 'x');
    // The limit equals the length of the long line, which is still allowed. The short lines on
    // both sides show that what was gathered is cleared before the next line begins.
    const QList<QByteArray> lines = linesInPieces("a\r" + longLine + "\r\nb", 1, longLine.size());
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], "a");
    QVERIFY(lines[1] == longLine);
    QCOMPARE(lines[2], "b");
}

void TestIndexFiles::lineTooLong_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<bool>("refused"); // with lines of at most 8 bytes
    // A piece size of 100 is more than any text here holds, so the text arrives whole.
    QTest::newRow("8, one piece") << QByteArray("12345678\r\nx") << 100 << false;
    QTest::newRow("9, one piece") << QByteArray("x\n123456789\r\nx") << 100 << true;
    // The piece ends in a CR whose LF may yet come. That CR must not count as a ninth byte of the
    // line.
    QTest::newRow("8, CR waiting") << QByteArray("12345678\r") << 9 << false;
    QTest::newRow("8 across pieces") << QByteArray("12345678\n") << 3 << false;
    // The pieces are "12345" and "6789" with the break: neither is too long, but their sum of 9
    // is.
    QTest::newRow("9 across pieces") << QByteArray("123456789\n") << 5 << true;
    QTest::newRow("9 waiting for a break") << QByteArray("123456789") << 3 << true;
    QTest::newRow("9 at the end") << QByteArray("x\n123456789") << 100 << true;
}

// The piece splitter refuses a line longer than it may take, also before the line has ended,
// so that a line of gigabytes is never gathered whole.
void TestIndexFiles::lineTooLong() {
    QFETCH(QByteArray, text);
    QFETCH(int, pieceSize);
    QFETCH(bool, refused);
    bool thrown = false;
    try {
        linesInPieces(text, pieceSize, 8);
    } catch (const LineTooLong&) {
        thrown = true;
    }
    QCOMPARE(thrown, refused);
}

void TestIndexFiles::nextNoteId_data() {
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("next");
    QTest::newRow("empty") << QStringList() << "1";
    QTest::newRow("1 2 3") << QStringList({"1", "2", "3"}) << "4";
    QTest::newRow("3 8") << QStringList({"3", "8"}) << "9";
    // The id is one more than that of the last row, not of the largest: after 9 and 2 comes 3.
    QTest::newRow("last row decides") << QStringList({"9", "2"}) << "3";
    // The id is read as a number and written without padding, so 007 is followed by 8.
    QTest::newRow("leading zeros") << QStringList({"007"}) << "8";
    QTest::newRow("beyond 32 bits") << QStringList({"4294967296"}) << "4294967297";
}

void TestIndexFiles::nextNoteId() {
    QFETCH(QStringList, ids);
    QFETCH(QString, next);
    NArray rows;
    for (const QString& id : ids)
        rows.append({id, "title"});
    QCOMPARE(NextNoteId(rows), next);
}

void TestIndexFiles::nextNoteIdRefusesNonNumbers_data() {
    QTest::addColumn<QString>("lastId");
    QTest::addColumn<QString>("reason");
    const QString notANumber = "is not a number";
    const QString tooLarge = "is too large for another to follow it: note ids go up to "
                             "18446744073709551615";
    QTest::newRow("letters") << "abc"
                             << "\"abc\", " + notANumber;
    QTest::newRow("empty") << ""
                           << "\"\", " + notANumber;
    QTest::newRow("negative") << "-5"
                              << "\"-5\", " + notANumber;
    QTest::newRow("path") << "../../x"
                          << "\"../../x\", " + notANumber;
    // 2^64 - 1 is a valid number but has no successor in 64 bits. It is refused, where a plain
    // addition would wrap round to 0.
    QTest::newRow("the largest") << "18446744073709551615"
                                 << "\"18446744073709551615\", " + tooLarge;
    QTest::newRow("beyond 64 bits") << "18446744073709551616"
                                    << "\"18446744073709551616\", " + tooLarge;
    // Digits alone count as a number however many there are, so the reason is the size. The
    // message quotes just the beginning of a long id and tells its length, which keeps it
    // readable.
    QTest::newRow("100,000 nines")
        << QString(100000, '9')
        << "\"999999999999999999999999...\" (100000 characters), " + tooLarge;
    QTest::newRow("long and not a number")
        << QString(100000, 'x')
        << "\"xxxxxxxxxxxxxxxxxxxxxxxx...\" (100000 characters), " + notANumber;
}

void TestIndexFiles::nextNoteIdRefusesNonNumbers() {
    QFETCH(QString, lastId);
    QFETCH(QString, reason);
    try {
        // The valid id in the first row must not help: the last one is not skipped in favour of an
        // earlier row that could be counted from.
        NextNoteId({{"1", "a"}, {lastId, "b"}});
        QFAIL("an id followed the last one");
    } catch (const Failure& failure) {
        QCOMPARE(failure.text(),
                 "Cannot give the note a new id: the last note id, " + reason + ".");
    }
}

void TestIndexFiles::deletedIdsComeBack() {
    NArray rows{{"1", "a"}, {"2", "b"}, {"3", "c"}};
    NArray withoutLast = rows;
    withoutLast.removeLast();
    // Without row 3 the last id is 2, so the next note gets 3 again, the id of the deleted one.
    // Removing the middle row leaves 3 as the last, and 2 is not given out anew.
    QCOMPARE(NextNoteId(withoutLast), QString("3"));
    NArray withoutMiddle = rows;
    withoutMiddle.removeAt(1);
    QCOMPARE(NextNoteId(withoutMiddle), QString("4"));
}

void TestIndexFiles::unsafeGroupNamesAreRefused_data() {
    QTest::addColumn<QString>("group");
    // Names that lead out of the group's place, hold a separator, colon or control character, are
    // Windows device names, even with an extension, or end in a dot or a space, which Windows
    // drops. They are refused on every platform, and so is the empty name.
    for (const char* name :
         {"..", ".", "../x", "..\\..", "a:b", "CON", "nul.txt", "a\tb", "x.", "x ", ""})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestIndexFiles::unsafeGroupNamesAreRefused() {
    QFETCH(QString, group);
    TestFolder folder;
    QDir().mkpath(folder.path("Notes"));
    // This is the file that the group ".." would reach from Notes. If the name were let through,
    // reading would return its row and writing would replace it.
    folder.write("Index.txt", "1:outside\r\n");
    QVERIFY_THROWS_EXCEPTION(Failure, ReadNotesIndex(group));
    QVERIFY_THROWS_EXCEPTION(Failure, WriteNotesIndex(group, {{"1", "a"}}));
    QCOMPARE(folder.read("Index.txt"), QByteArray("1:outside\r\n"));
    // Refusal has to come before anything is made: no folder, index or temporary file may appear
    // beside these two.
    QCOMPARE(QDir(folder.path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({"Index.txt", "Notes"}));
}

void TestIndexFiles::indexSetAsideIsRead_data() {
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("running");
    for (const QString index : {"Notes/Index.txt", "Notes/Default/Index.txt"}) {
        QTest::addRow("%s, replacement cut short", qPrintable(index)) << index << false;
        QTest::addRow("%s, replacement running", qPrintable(index)) << index << true;
    }
}

// Where a file system cannot exchange two files, a replaced index is first renamed aside. A
// replacement cut short there (a kill between its two renames) has it put back when the index
// is next read; one that another program runs now (it holds the file set aside locked) has the
// file set aside read in its place, and left where it is. The start never takes a missing root
// index for a new store.
void TestIndexFiles::indexSetAsideIsRead() {
    QFETCH(QString, index);
    QFETCH(bool, running);
    TestFolder folder;
    folder.write("Notes/Index.txt", "Default\r\nWork\r\n");
    folder.write("Notes/Default/Index.txt", "1:a\r\n2:b\r\n");
    // One index is missing in each run, the root's or that of Default, while the other stays in
    // its place. Both reads below must give their full rows either way.
    const QString aside = index + ".aside-kX0f3a";
    QVERIFY(QFile::rename(folder.path(index), folder.path(aside)));
    QProcess holder;
    if (running) {
        holder.start(LOCKHOLDER_PATH, {folder.path(aside)});
        // The helper prints "held" once it has the lock. Without waiting for it the store could
        // look first, find the file unlocked and put it back as one left by a killed program.
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine(), QByteArray("held\n"));
    }
    CheckDefault();
    QCOMPARE(ReadGroupsIndex(), QStringList({"Default", "Work"}));
    const NArray rows = ReadNotesIndex("Default");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.title(1).toString(), QString("b"));
    // The index and the file set aside never both exist here. Put back, the index has its name
    // again; while the lock is held, only the file set aside is there, though the rows were read
    // from it.
    QCOMPARE(folder.exists(index), !running);
    QCOMPARE(folder.exists(aside), running);
    // When no helper was started both calls do nothing. If a check above returns early, the
    // destructor of QProcess ends the helper, before folder is destroyed.
    holder.kill();
    holder.waitForFinished();
}

QTEST_GUILESS_MAIN(TestIndexFiles)
#include "tst_indexfiles.moc"
