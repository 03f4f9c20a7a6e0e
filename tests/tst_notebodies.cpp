/*
 * Checks how note bodies are saved, loaded, deleted and copied, each test against a notes folder
 * of its own made by a local TestFolder. Saving is checked on the raw bytes and loading on the
 * text, so an error made alike in both directions cannot cancel out; a round trip then covers
 * characters that are easily lost. The failure tests look at the disk or the error text as well as
 * the outcome. Load and save report failure by throwing Failure, delete and copy by returning
 * false.
 */
#include "platform/failure.h"
#include "store/helper.h"
#include "testfolder.h"

#include <QtTest>

// Qt Test runs the private slots as tests and calls a slot once for each row of the slot named
// like it with _data added. A new pair has to keep that naming, or its QFETCH finds no columns.
class TestNoteBodies : public QObject {
    Q_OBJECT

private slots:
    void saveBytes_data();
    void saveBytes();
    void loadText_data();
    void loadText();
    void unicodeRoundTrip();
    void loadFailuresNameTheFile_data();
    void loadFailuresNameTheFile();
    void unsafeIdsAreRefused();
    void deleteNoteBody();
    void copyOverwritesTarget();
    void copyFailures_data();
    void copyFailures();
};

void TestNoteBodies::saveBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The literal is split because a hex escape takes every hex digit that follows: joined, the
    // "a" would become part of \xBF.
    QTest::newRow("one letter") << "a"
                                << QByteArray("\xEF\xBB\xBF"
                                              "a");
    QTest::newRow("empty") << "" << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("two lines") << "a\nb"
                               << QByteArray("\xEF\xBB\xBF"
                                             "a\r\nb");
    QTest::newRow("final break kept") << "a\n"
                                      << QByteArray("\xEF\xBB\xBF"
                                                    "a\r\n");
    // The lone CR and the CR LF pair each count as one break, so the pair must not turn into two.
    QTest::newRow("stray CR") << "a\rb\r\nc"
                              << QByteArray("\xEF\xBB\xBF"
                                            "a\r\nb\r\nc");
}

void TestNoteBodies::saveBytes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    TestFolder folder;
    QDir().mkpath(folder.path("Notes/Default"));
    SaveNoteBody("Default", "1", text);
    QCOMPARE(folder.read("Notes/Default/1"), bytes);
}

void TestNoteBodies::loadText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("without mark") << QByteArray("a") << "a";
    QTest::newRow("with mark") << QByteArray("\xEF\xBB\xBF"
                                             "a")
                               << "a";
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << "";
    // Four breaks in three styles give four "\n"; the CR LF pairs do not leave empty lines.
    QTest::newRow("breaks") << QByteArray("a\r\nb\nc\rd\r\n") << "a\nb\nc\nd\n";
    // 0xC3 opens a two-byte sequence that the end of the file cuts off; it loads as one
    // replacement character instead of failing.
    QTest::newRow("invalid UTF-8") << QByteArray("a\xC3") << "a\uFFFD";
    // Only the first mark belongs to the file format. A second one is text, which lets a note
    // begin with U+FEFF itself.
    QTest::newRow("two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                             "a")
                               << QString(QChar(0xFEFF)) + "a";
    QTest::newRow("mark after text") << QByteArray("a\xEF\xBB\xBF") << "a\uFEFF";
}

void TestNoteBodies::loadText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    TestFolder folder;
    folder.write("Notes/Default/4", bytes);
    QCOMPARE(LoadNoteBody("Default", "4"), text);
}

void TestNoteBodies::unicodeRoundTrip() {
    TestFolder folder;
    QDir().mkpath(folder.path("Notes/Default"));
    // The NUL is added as a QChar because a string literal would end at it.
    const QString text = QString("emoji 😀\nright-to-left שלום\tend\nNUL ") + QChar(0) + "!";
    SaveNoteBody("Default", "2", text);
    QCOMPARE(LoadNoteBody("Default", "2"), text);

    const QString leadingMark = QString(QChar(0xFEFF)) + "a";
    SaveNoteBody("Default", "2", leadingMark);
    QCOMPARE(LoadNoteBody("Default", "2"), leadingMark);

    // A surrogate without its partner has no UTF-8 form, so it cannot come back as it was. The
    // test asks only that it stays one character and that its neighbours survive.
    const QString loneSurrogate = QString("x") + QChar(0xD800) + "y";
    SaveNoteBody("Default", "3", loneSurrogate);
    const QString back = LoadNoteBody("Default", "3");
    QCOMPARE(back.size(), 3);
    QCOMPARE(back.front(), QChar('x'));
    QCOMPARE(back.back(), QChar('y'));
}

void TestNoteBodies::loadFailuresNameTheFile_data() {
    QTest::addColumn<bool>("asFolder");
    QTest::newRow("missing") << false;
    QTest::newRow("folder") << true;
}

void TestNoteBodies::loadFailuresNameTheFile() {
    QFETCH(bool, asFolder);
    TestFolder folder;
    // The failing path is either absent, with its group folder present, or taken by a folder.
    QDir().mkpath(folder.path(asFolder ? "Notes/Default/5" : "Notes/Default"));
    try {
        LoadNoteBody("Default", "5");
        QFAIL("a body was loaded");
    } catch (const Failure& failure) {
        QVERIFY2(failure.text().contains(folder.path("Notes/Default/5")),
                 qPrintable(failure.text()));
    }
}

void TestNoteBodies::unsafeIdsAreRefused() {
    TestFolder folder;
    folder.write("Notes/x", "canary");
    // The group folder must exist, or "Notes/Default/../x" would not resolve and the calls could
    // fail without the id being refused.
    QDir().mkpath(folder.path("Notes/Default"));
    QVERIFY_THROWS_EXCEPTION(Failure, LoadNoteBody("Default", "../x"));
    QVERIFY_THROWS_EXCEPTION(Failure, SaveNoteBody("Default", "../x", "overwritten"));
    QVERIFY(!DeleteNoteBody("Default", "../x"));
    QCOMPARE(folder.read("Notes/x"), QByteArray("canary"));
}

void TestNoteBodies::deleteNoteBody() {
    TestFolder folder;
    folder.write("Notes/Default/1", "a");
    QDir().mkpath(folder.path("Notes/Default/2"));
    QVERIFY(DeleteNoteBody("Default", "1"));
    QVERIFY(!folder.exists("Notes/Default/1"));
    // A body that is already gone is what the caller wanted.
    QVERIFY(DeleteNoteBody("Default", "1"));
    QString reason;
    // A folder in the body's place cannot be deleted as a file, which is a real failure, unlike a
    // body already gone.
    QVERIFY(!DeleteNoteBody("Default", "2", &reason));
    QVERIFY2(reason.contains(folder.path("Notes/Default/2")), qPrintable(reason));
    QVERIFY(folder.exists("Notes/Default/2"));
}

void TestNoteBodies::copyOverwritesTarget() {
    TestFolder folder;
    folder.write("Notes/Default/1", "\xEF\xBB\xBF"
                                    "moved");
    folder.write("Notes/Work/11", "left behind by an earlier move");
    QVERIFY(CopyNoteFile(notesFolder() + "Default\\1", notesFolder() + "Work\\11", false));
    QCOMPARE(folder.read("Notes/Work/11"), QByteArray("\xEF\xBB\xBF"
                                                      "moved"));
    QCOMPARE(folder.read("Notes/Default/1"), QByteArray("\xEF\xBB\xBF"
                                                        "moved"));
}

void TestNoteBodies::copyFailures_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("failIfExists");
    // The only row that forbids overwriting; the others must fail even though it is allowed.
    QTest::newRow("target exists, fail if exists") << "Default/1"
                                                   << "Work/11" << true;
    QTest::newRow("missing source") << "Default/9"
                                    << "Work/12" << false;
    QTest::newRow("source is a folder") << "Default/3"
                                        << "Work/12" << false;
    QTest::newRow("target group has no folder") << "Default/1"
                                                << "Gone/1" << false;
    QTest::newRow("target is a folder") << "Default/1"
                                        << "Work/13" << false;
}

void TestNoteBodies::copyFailures() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, failIfExists);
    TestFolder folder;
    folder.write("Notes/Default/1", "one");
    folder.write("Notes/Work/11", "eleven");
    QDir().mkpath(folder.path("Notes/Default/3"));
    QDir().mkpath(folder.path("Notes/Work/13"));
    // Takes the string by value because replace changes it in place: "Default/1" becomes the notes
    // folder followed by "Default\1".
    auto storePath = [](QString relative) {
        return notesFolder() + relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
    };
    QVERIFY(!CopyNoteFile(storePath(source), storePath(target), failIfExists));
    // Checked after every row: a failed copy leaves the source and the existing target as they
    // were.
    QCOMPARE(folder.read("Notes/Default/1"), QByteArray("one"));
    QCOMPARE(folder.read("Notes/Work/11"), QByteArray("eleven"));
}

QTEST_GUILESS_MAIN(TestNoteBodies)
#include "tst_notebodies.moc"
