#include "platform/failure.h"
#include "platform/profilefile.h"
#include "testfolder.h"

#include <QtTest>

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

void TestProfileFile::read_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QByteArray general = "; comment\r\n[General]\r\nKey=plain\r\n";
    QTest::newRow("plain") << general << "General" << "Key" << "plain";
    QTest::newRow("case of section and key") << general << "GENERAL" << "kEy" << "plain";
    QTest::newRow("missing key") << general << "General" << "Other" << "default";
    QTest::newRow("missing section") << general << "Editor" << "Key" << "default";
    QTest::newRow("trimmed") << QByteArray("[General]\nKey =  spaced  \n") << "General" << "Key"
                             << "spaced";
    QTest::newRow("double quotes") << QByteArray("[General]\r\nKey=\" quoted \"\r\n") << "General"
                                   << "Key" << " quoted ";
    QTest::newRow("one pair only") << QByteArray("[General]\r\nKey=\"\"x\"\"\r\n") << "General"
                                   << "Key" << "\"x\"";
    QTest::newRow("single quotes") << QByteArray("[General]\r\nKey='x'\r\n") << "General" << "Key"
                                   << "x";
    QTest::newRow("unmatched quote") << QByteArray("[General]\r\nKey=\"x\r\n") << "General" << "Key"
                                     << "\"x";
    QTest::newRow("key in another section")
        << QByteArray("[Editor]\r\nKey=editor\r\n[General]\r\nKey=general\r\n") << "General"
        << "Key" << "general";
    QTest::newRow("first key wins") << QByteArray("[General]\r\nKey=1\r\nKey=2\r\n") << "General"
                                    << "Key" << "1";
    QTest::newRow("empty value") << QByteArray("[General]\r\nKey=\r\n") << "General" << "Key" << "";
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[General]\r\nKey=Stra\xC3\x9F" "e\r\n")
                                << "General" << "Key" << "Straße";
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE[\0G\0]\0\n\0K\0=\0v\0", 16) << "G" << "K"
                              << "v";
    QTest::newRow("UTF-16 lone surrogates")
        << QByteArray("\xFF\xFE[\0G\0]\0\n\0K\0=\0\x00\xD8v\0\x00\xDC", 20) << "G" << "K"
        << "\uFFFDv\uFFFD";
    QTest::newRow("UTF-16 pair") << QByteArray("\xFF\xFE[\0G\0]\0\n\0K\0=\0\x3D\xD8\x00\xDE", 18)
                                 << "G" << "K" << "\U0001F600";
    QTest::newRow("cut to 2047") << "[General]\r\nKey=" + QByteArray(3000, 'x') + "\r\n"
                                 << "General" << "Key" << QString(2047, 'x');
    QTest::newRow("binary garbage") << QByteArray("\x00\xFF\xFE\x01[General\x00]=\r", 14)
                                    << "General" << "Key" << "default";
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

void TestProfileFile::readMissingFile() {
    TestFolder folder;
    QCOMPARE(readProfileString(folder.path("Quillory.ini"), "General", "Key", "default"),
             QString("default"));
    QDir().mkpath(folder.path("Folder.ini"));
    QCOMPARE(readProfileString(folder.path("Folder.ini"), "General", "Key", "default"),
             QString("default"));
}

void TestProfileFile::write_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("missing file") << QByteArray() << "General" << "Key"
                                  << QByteArray("[General]\r\nKey=new\r\n");
    QTest::newRow("replaced where it stands")
        << QByteArray("; mine\r\n[General]\r\nkey = old\r\nUnknown=kept\r\n") << "General" << "Key"
        << QByteArray("; mine\r\n[General]\r\nkey=new\r\nUnknown=kept\r\n");
    QTest::newRow("added to its section")
        << QByteArray("[General]\r\nA=1\r\n\r\n[Editor]\r\nB=2\r\n") << "General" << "Key"
        << QByteArray("[General]\r\nA=1\r\nKey=new\r\n\r\n[Editor]\r\nB=2\r\n");
    QTest::newRow("missing section added at the end")
        << QByteArray("[Other]\r\nA=1\r\n") << "General" << "Key"
        << QByteArray("[Other]\r\nA=1\r\n[General]\r\nKey=new\r\n");
    QTest::newRow("same key in another section")
        << QByteArray("[Editor]\r\nKey=editor\r\n[General]\r\n") << "General" << "Key"
        << QByteArray("[Editor]\r\nKey=editor\r\n[General]\r\nKey=new\r\n");
    QTest::newRow("U+FEFF after the mark stays")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF; x\r\n[General]\r\nKey=old\r\n") << "General"
        << "Key" << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF; x\r\n[General]\r\nKey=new\r\n");
    QTest::newRow("LF file stays LF") << QByteArray("[General]\nKey=old\n# note\n") << "General"
                                      << "Key" << QByteArray("[General]\nKey=new\n# note\n");
}

void TestProfileFile::write() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    TestFolder folder;
    if (!before.isEmpty())
        folder.write("Quillory.ini", before);
    writeProfileString(folder.path("Quillory.ini"), section, key, "new");
    QCOMPARE(folder.read("Quillory.ini"), after);
}

void TestProfileFile::writeKeepsEncoding_data() {
    QTest::addColumn<QByteArray>("mark");
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE");
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF");
}

void TestProfileFile::writeKeepsEncoding() {
    QFETCH(QByteArray, mark);
    TestFolder folder;
    const QString path = folder.path("Quillory.ini");
    writeProfileString(path, "General", "A", "Ärger");
    const QByteArray utf8 = folder.read("Quillory.ini");
    QByteArray marked = mark;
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
    QCOMPARE(readProfileString(path, "General", "B", ""), QString("2"));
}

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

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
