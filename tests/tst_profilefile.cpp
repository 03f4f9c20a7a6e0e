/*
 * Checks how one value is read from and written to an INI-style file through readProfileString()
 * and writeProfileString(). The _data() slots fill tables, and Qt Test runs the slot of the same
 * name without the suffix once per row. Each run makes a TestFolder of its own, so no row sees a
 * file left by another. Reading is checked by the value returned. Writing is checked by the bytes
 * of the whole file and then by reading the value back, so quoting and encoding must agree in both
 * directions. A path that cannot be read gives the fallback, while one that cannot be written
 * throws Failure.
 */
#include "platform/failure.h"
#include "platform/profilefile.h"
#include "testfolder.h"

#include <QtTest>

// Qt Test finds the tests by their being private slots and pairs read_data() with read() by name.
// Renaming one of a pair leaves the other without its table.
class TestProfileFile : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void readMissingFile();
    void write_data();
    void write();
    void writeKeepsEncoding_data();
    void writeKeepsEncoding();
    void writeToFolderFails();
};

// The column names must match the QFETCH names in read(). The fallback passed there is "default",
// so a row that expects "default" says that nothing was found.
void TestProfileFile::read_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QByteArray general = "; comment\r\n[General]\r\nKey=plain\r\n";
    QTest::newRow("plain") << general << "General"
                           << "Key"
                           << "plain";
    QTest::newRow("case of section and key") << general << "GENERAL"
                                             << "kEy"
                                             << "plain";
    QTest::newRow("missing key") << general << "General"
                                 << "Other"
                                 << "default";
    QTest::newRow("missing section") << general << "Editor"
                                     << "Key"
                                     << "default";
    // The blank before the equals sign is not part of the key, and blanks at both ends of the
    // value go.
    QTest::newRow("trimmed") << QByteArray("[General]\nKey =  spaced  \n") << "General"
                             << "Key"
                             << "spaced";
    // Blanks are trimmed outside the quotes and not inside them, so the value keeps one blank at
    // each end.
    QTest::newRow("double quotes") << QByteArray("[General]\r\nKey=\" quoted \"\r\n") << "General"
                                   << "Key"
                                   << " quoted ";
    // Of ""x"" the outer pair goes and "x" with its own quotes is left. The writer depends on this
    // when it puts a further pair around a value that already has quotes.
    QTest::newRow("one pair only") << QByteArray("[General]\r\nKey=\"\"x\"\"\r\n") << "General"
                                   << "Key"
                                   << "\"x\"";
    QTest::newRow("single quotes") << QByteArray("[General]\r\nKey='x'\r\n") << "General"
                                   << "Key"
                                   << "x";
    // A quote at the start with no partner at the end is part of the value.
    QTest::newRow("unmatched quote") << QByteArray("[General]\r\nKey=\"x\r\n") << "General"
                                     << "Key"
                                     << "\"x";
    QTest::newRow("key in another section")
        << QByteArray("[Editor]\r\nKey=editor\r\n[General]\r\nKey=general\r\n") << "General"
        << "Key"
        << "general";
    QTest::newRow("first key wins") << QByteArray("[General]\r\nKey=1\r\nKey=2\r\n") << "General"
                                    << "Key"
                                    << "1";
    // A key that is there with nothing after the equals sign gives an empty value, not the
    // fallback.
    QTest::newRow("empty value") << QByteArray("[General]\r\nKey=\r\n") << "General"
                                 << "Key"
                                 << "";
    // The literal is split after \x9F because the following e is a hexadecimal digit and would be
    // taken into the escape. C3 9F is ß in UTF-8.
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[General]\r\nKey=Stra\xC3\x9F"
                                              "e\r\n")
                                << "General"
                                << "Key"
                                << "Straße";
    QTest::newRow("UTF-8 without a mark") << QByteArray("[General]\r\nKey=Stra\xC3\x9F"
                                                        "e\r\n")
                                          << "General"
                                          << "Key"
                                          << "Straße";
    // Bytes without a mark that are not UTF-8 are the 8-bit code page Windows-1252.
    QTest::newRow("8-bit") << QByteArray("[General]\r\nKey=N\xFCtes\\\r\n") << "General"
                           << "Key"
                           << "Nütes\\";
    // These bytes tell Windows-1252 from Latin-1, where they are control characters: 0x80 has to
    // become € and 0x85 the ellipsis.
    QTest::newRow("8-bit 0x80-0x9F")
        << QByteArray("[General]\r\nKey=\x80\x85\x93\x8A\x94\x9F\r\n") << "General"
        << "Key"
        << "€…“Š”Ÿ";
    // Windows-1252 gives these five bytes no character. Each is read as the control character of
    // the same number, 0x81 as U+0081, so that no byte is lost.
    QTest::newRow("8-bit unassigned bytes")
        << QByteArray("[General]\r\nKey=\x81\x8D\x8F\x90\x9D\r\n") << "General"
        << "Key"
        << "\u0081\u008D\u008F\u0090\u009D";
    // The length is given because the text holds zero bytes, at the first of which a plain C
    // string would end: 2 bytes of mark and 7 units of 2 bytes make 16.
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE[\0G\0]\0\n\0K\0=\0v\0", 16) << "G"
                              << "K"
                              << "v";
    // 00 D8 is the unit D800 and 00 DC is DC00. The v between them keeps them from forming a pair,
    // so each becomes U+FFFD.
    QTest::newRow("UTF-16 lone surrogates")
        << QByteArray("\xFF\xFE[\0G\0]\0\n\0K\0=\0\x00\xD8v\0\x00\xDC", 20) << "G"
        << "K"
        << "\uFFFDv\uFFFD";
    // 3D D8 00 DE are the units D83D and DE00, which together make the one character U+1F600.
    QTest::newRow("UTF-16 pair") << QByteArray("\xFF\xFE[\0G\0]\0\n\0K\0=\0\x3D\xD8\x00\xDE", 18)
                                 << "G"
                                 << "K"
                                 << "\U0001F600";
    // A value of 3000 characters comes back as its first 2047, with no error.
    QTest::newRow("cut to 2047") << "[General]\r\nKey=" + QByteArray(3000, 'x') + "\r\n"
                                 << "General"
                                 << "Key" << QString(2047, 'x');
    // FF FE counts as a mark at the very start only; here a zero byte comes first. Such content
    // must give the fallback and not an exception.
    QTest::newRow("binary garbage")
        << QByteArray("\x00\xFF\xFE\x01[General\x00]=\r", 14) << "General"
        << "Key"
        << "default";
}

void TestProfileFile::read() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TestFolder folder;
    folder.write("Quillory.ini", content);
    QCOMPARE(readProfileString(folder.path("Quillory.ini"), section, key, "default"), value);
}

// Reading does not report a file that cannot be opened; the caller gets the fallback. An exception
// here would fail the test.
void TestProfileFile::readMissingFile() {
    TestFolder folder;
    QCOMPARE(readProfileString(folder.path("Quillory.ini"), "General", "Key", "default"),
             QString("default"));
    QDir().mkpath(folder.path("Folder.ini"));
    QCOMPARE(readProfileString(folder.path("Folder.ini"), "General", "Key", "default"),
             QString("default"));
}

namespace {
// Text as UTF-16 little-endian after its mark; lone surrogates stay as they are.
QByteArray utf16le(QStringView text) {
    QByteArray bytes("\xFF\xFE");
    // The units are split by hand, low byte first, so U+D800 goes in as 00 D8. A text encoder
    // could put a replacement character in its place.
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

// A row of write(): the file before, the value written to [General] Key, the file after.
void writeRow(const char* name, const QByteArray& before, const QString& value,
              const QByteArray& after) {
    // The order and types of these three must match the columns that write_data() adds before its
    // first row.
    QTest::newRow(name) << before << value << after;
}
} // namespace

void TestProfileFile::write_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    // An empty "before" makes write() create no file at all. The new file gets the section, CRLF
    // breaks and no mark.
    writeRow("missing file", "", "new", "[General]\r\nKey=new\r\n");
    // The key is found whatever its case and keeps the spelling it has in the file, while the
    // blanks around the equals sign go.
    writeRow("replaced where it stands", "; mine\r\n[General]\r\nkey = old\r\nUnknown=kept\r\n",
             "new", "; mine\r\n[General]\r\nkey=new\r\nUnknown=kept\r\n");
    // The new line follows the last entry of the section, ahead of the blank line that parts it
    // from the next one.
    writeRow("added to its section", "[General]\r\nA=1\r\n\r\n[Editor]\r\nB=2\r\n", "new",
             "[General]\r\nA=1\r\nKey=new\r\n\r\n[Editor]\r\nB=2\r\n");
    writeRow("missing section added at the end", "[Other]\r\nA=1\r\n", "new",
             "[Other]\r\nA=1\r\n[General]\r\nKey=new\r\n");
    writeRow("same key in another section", "[Editor]\r\nKey=editor\r\n[General]\r\n", "new",
             "[Editor]\r\nKey=editor\r\n[General]\r\nKey=new\r\n");
    // The first EF BB BF is the mark. The second belongs to the text of the first line and must
    // not be swallowed with it.
    writeRow("U+FEFF after the mark stays",
             "\xEF\xBB\xBF\xEF\xBB\xBF; x\r\n[General]\r\nKey=old\r\n", "new",
             "\xEF\xBB\xBF\xEF\xBB\xBF; x\r\n[General]\r\nKey=new\r\n");
    writeRow("LF file stays LF", "[General]\nKey=old\n# note\n", "new",
             "[General]\nKey=new\n# note\n");

    // A value the reader would trim or unquote is quoted, so that it reads back as written.
    writeRow("leading blanks quoted", "[General]\r\nKey=\"  Notes\\\"\r\n", "  Notes\\",
             "[General]\r\nKey=\"  Notes\\\"\r\n");
    const QByteArray general("[General]\r\nKey=old\r\n");
    writeRow("trailing tab quoted", general, "x\t", "[General]\r\nKey=\"x\t\"\r\n");
    writeRow("no-break space quoted", general, "\u00A0x", "[General]\r\nKey=\"\xC2\xA0x\"\r\n");
    // Written bare, "x" would lose its quotes on reading. With one more pair around it, the reader
    // takes off that pair and gives back "x".
    writeRow("enclosing double quotes kept", general, "\"x\"", "[General]\r\nKey=\"\"x\"\"\r\n");
    writeRow("enclosing single quotes kept", general, "'x'", "[General]\r\nKey=\"'x'\"\r\n");
    writeRow("quotes that differ as they are", general, "\"x'", "[General]\r\nKey=\"x'\r\n");
    // A lone quote is both the first and the last character, yet it is no pair, so it needs no
    // quoting.
    writeRow("one quote as it is", general, "\"", "[General]\r\nKey=\"\r\n");
    writeRow("inner blank as it is", general, "a b", "[General]\r\nKey=a b\r\n");
    writeRow("empty value", general, "", "[General]\r\nKey=\r\n");

    // Only the written line is encoded anew; every other line keeps its bytes and its break.
    writeRow("bytes that are not UTF-8 kept",
             "\xEF\xBB\xBF; caf\xE9 \xFF\r\n[General]\r\nKey=old\r\nJunk=\xC3\r\n", "new",
             "\xEF\xBB\xBF; caf\xE9 \xFF\r\n[General]\r\nKey=new\r\nJunk=\xC3\r\n");
    // The replaced line ends in a bare CR and keeps it, though its neighbours end in CRLF and LF.
    writeRow("each line keeps its break", "; a\n[General]\r\nKey=old\rB=1\n", "new",
             "; a\n[General]\r\nKey=new\rB=1\n");
    writeRow("last line without a break kept", "[General]\r\nKey=old\r\n; end", "new",
             "[General]\r\nKey=new\r\n; end");
    // Without the added break the section header would run on from A=1. The new lines take the LF
    // that the file already uses.
    writeRow("break added before a new line", "[Other]\nA=1", "new",
             "[Other]\nA=1\n[General]\nKey=new\n");
    writeRow("UTF-16 lone surrogate kept", utf16le(u"; \xD800\r\n[General]\r\nKey=old\r\n"), "new",
             utf16le(u"; \xD800\r\n[General]\r\nKey=new\r\n"));
    // An 8-bit file stays 8-bit while it can; a value that Windows-1252 cannot hold, or
    // whose bytes would make the file read as UTF-8, turns it into UTF-8 with a mark.
    const QByteArray eightBit("; caf\xE9\r\n[General]\r\nKey=old\r\n");
    // The lone E9 before a line break is not valid UTF-8, which makes this an 8-bit file. In
    // Windows-1252 ü is FC and € is 80.
    writeRow("8-bit stays 8-bit", eightBit, "Nütes €",
             "; caf\xE9\r\n[General]\r\nKey=N\xFCtes \x80\r\n");
    writeRow("8-bit unassigned byte", eightBit, "\u0090", "; caf\xE9\r\n[General]\r\nKey=\x90\r\n");
    // The change of encoding takes in the whole file: the old E9 in the comment line becomes C3 A9
    // as well.
    writeRow("8-bit cannot hold the value", eightBit, "日本",
             "\xEF\xBB\xBF; caf\xC3\xA9\r\n[General]\r\nKey=\xE6\x97\xA5\xE6\x9C\xAC\r\n");
    // Byte 0x80 already means € in Windows-1252, so U+0080 has no byte there, unlike U+0090 above.
    writeRow("8-bit cannot hold a C1 control", eightBit, "\u0080",
             "\xEF\xBB\xBF; caf\xC3\xA9\r\n[General]\r\nKey=\xC2\x80\r\n");
    // FC was the one byte that kept this file from being UTF-8. In 8 bits the new value would be
    // C3 A9, which a reader would then take for é.
    writeRow("8-bit that would read as UTF-8", "[General]\r\nKey=N\xFCtes\r\n", "Ã©",
             "\xEF\xBB\xBF[General]\r\nKey=\xC3\x83\xC2\xA9\r\n");
    // An odd last byte cannot be followed by whole UTF-16 units, so that line is written as
    // it reads.
    writeRow("UTF-16 odd last byte", utf16le(u"[General]\r\nA=1") + 'x', "new",
             utf16le(u"[General]\r\nA=1\uFFFD\r\nKey=new\r\n"));
}

void TestProfileFile::write() {
    QFETCH(QByteArray, before);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    TestFolder folder;
    const QString path = folder.path("Quillory.ini");
    // Skipping the empty case lets the first row test a file that does not exist rather than one
    // of no length.
    if (!before.isEmpty())
        folder.write("Quillory.ini", before);
    writeProfileString(path, "General", "Key", value);
    QCOMPARE(folder.read("Quillory.ini"), after);
    // The fallback differs from every value in the table, so a key that is not found cannot pass
    // for the empty value.
    QCOMPARE(readProfileString(path, "General", "Key", "<missing>"), value);
}

void TestProfileFile::writeKeepsEncoding_data() {
    QTest::addColumn<QByteArray>("mark");
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE");
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF");
}

// Makes a file with the writer, encodes it anew under the given mark, then writes a second key.
// The mark has to stay, and both the old and the new line must read back.
void TestProfileFile::writeKeepsEncoding() {
    QFETCH(QByteArray, mark);
    TestFolder folder;
    const QString path = folder.path("Quillory.ini");
    writeProfileString(path, "General", "A", "Ärger");
    const QByteArray utf8 = folder.read("Quillory.ini");
    QByteArray marked = mark;
    // Three bytes are the UTF-8 mark, which the text can follow as it is. For the two-byte marks
    // each unit is split in the order the mark names: Ä, U+00C4, becomes C4 00 after FF FE and 00
    // C4 after FE FF.
    if (mark.size() == 3)
        marked += utf8;
    else
        for (QChar c : QString::fromUtf8(utf8)) {
            const char16_t u = c.unicode();
            const bool littleEndian = mark[0] == '\xFF';
            marked.append(char(littleEndian ? u & 0xFF : u >> 8));
            marked.append(char(littleEndian ? u >> 8 : u & 0xFF));
        }
    folder.write("Quillory.ini", marked);
    writeProfileString(path, "General", "B", "2");
    QVERIFY(folder.read("Quillory.ini").startsWith(mark));
    QCOMPARE(readProfileString(path, "General", "A", ""), QString("Ärger"));
    // A new line written in another encoding than the rest of the file would not be found here.
    QCOMPARE(readProfileString(path, "General", "B", ""), QString("2"));
}

// Unlike reading, a write that cannot be done has to throw, and its text has to name the path.
void TestProfileFile::writeToFolderFails() {
    TestFolder folder;
    QDir().mkpath(folder.path("Quillory.ini"));
    try {
        writeProfileString(folder.path("Quillory.ini"), "General", "Key", "v");
        QFAIL("a folder was written as a file");
    } catch (const Failure& failure) {
        QVERIFY2(failure.text().contains(folder.path("Quillory.ini")), qPrintable(failure.text()));
    }
}

// No widgets are used, so a main() without a GUI application is enough. The moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
