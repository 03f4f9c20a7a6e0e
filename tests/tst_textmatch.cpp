// Looking for a text in note bodies: the matcher against a plain reference, the reading of body
// files, and the worker that goes through a group.
#include "platform/folderreader.h"
#include "platform/uppercase.h"
#include "platform/utf8needle.h"
#include "randomtexts.h"
#include "store/bodymatch.h"
#include "store/textsearch.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace {
// Waits for a search to hand out its last find, gathering all it found.
QList<int> allFound(TextSearch& search) {
    QList<int> found;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (search.isRunning() && std::chrono::steady_clock::now() < deadline) {
        found += search.take().positions;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return found;
}
} // namespace

class TestTextMatch : public QObject {
    Q_OBJECT

private slots:
    void matcherAgreesWithReference();
    void bodyPiecesAgreeWithReference();
    void unreadableBodiesHoldNothing_data();
    void unreadableBodiesHoldNothing();
    void workerFindsTitlesAndBodiesNewestFirst();
    void laterSearchEndsEarlierOne();
};

// Whole texts, every needle: the byte-level search of ASCII needles and the decoding of the
// others find exactly what the reference finds.
void TestTextMatch::matcherAgreesWithReference() {
    RandomTexts random(20);
    for (int round = 0; round < 40000; ++round) {
        const QByteArray body = afterMark(random.body());
        if (!QByteArrayView(body).isValidUtf8())
            continue;
        const QString needle = random.needle();
        const Utf8Needle prepared(needle);
        QVERIFY2(prepared.isIn(body) == referenceHolds(body, needle),
                 qPrintable(QStringLiteral("%1 in %2")
                                .arg(QString::fromLatin1(needle.toUtf8().toHex(' ')),
                                     QString::fromLatin1(body.toHex(' ')))));
    }
}

// Body files read in pieces as small as four bytes, so that matches, characters and the mark
// are cut at every place: the same answers as the reference, also for bodies that are no UTF-8.
void TestTextMatch::bodyPiecesAgreeWithReference() {
    QTemporaryDir folder;
    RandomTexts random(21);
    FolderReader reader(folder.path());
    QByteArray window;
    int found = 0;
    for (int round = 0; round < 6000; ++round) {
        const QByteArray body = random.body();
        writeFile(folder.filePath("7"), body);
        const QString needle = random.needle();
        const Utf8Needle prepared(needle);
        const qsizetype piece = 4 + random.below(12);
        const bool expected = referenceHolds(afterMark(body), needle);
        found += expected;
        QVERIFY2(bodyHolds(reader, u"7", prepared, window, piece) == expected,
                 qPrintable(QStringLiteral("%1 in %2, pieces of %3")
                                .arg(QString::fromLatin1(needle.toUtf8().toHex(' ')),
                                     QString::fromLatin1(body.toHex(' ')))
                                .arg(piece)));
    }
    // The texts are made so that the needles are found now and then, not never.
    QVERIFY(found > 300);
}

void TestTextMatch::unreadableBodiesHoldNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to a body that holds the text") << "link";
    QTest::newRow("a pipe, which must not be waited on") << "pipe";
    QTest::newRow("not UTF-8") << "latin1";
    QTest::newRow("cut in the middle of a character") << "cut";
    QTest::newRow("an id that is no note id") << "name";
}

void TestTextMatch::unreadableBodiesHoldNothing() {
    QFETCH(QString, kind);
    QTemporaryDir root;
    const QString group = root.filePath("group");
    QVERIFY(QDir().mkpath(group));
    writeFile(root.filePath("outside"), kMark + "secret");
    QString id = "5";
    const QString path = group + "/5";
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path + "/secret"));
    else if (kind == "link")
        QVERIFY(QFile::link(root.filePath("outside"), path));
    else if (kind == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "latin1")
        writeFile(path, "secret caf\xE9");
    else if (kind == "cut")
        writeFile(path, kMark + "secret \xC3");
    else if (kind == "name")
        id = "../outside";
    FolderReader reader(group);
    QByteArray window;
    QVERIFY(!bodyHolds(reader, id, Utf8Needle("SECRET"), window));
    QVERIFY(!bodyHolds(reader, id, Utf8Needle("É"), window));
}

// Titles and bodies both count, a body that cannot be read leaves its title to count alone,
// and the finds come from the newest note down.
void TestTextMatch::workerFindsTitlesAndBodiesNewestFirst() {
    QTemporaryDir folder;
    const NArray notes{{"1", "plan A"}, {"2", "other"}, {"3", "nothing"},
                       {"4", "x"},      {"5", "Plans"}, {"x", "no id"}};
    writeFile(folder.filePath("1"), kMark + "no");
    writeFile(folder.filePath("2"), kMark + "the plan\r\nis here");
    writeFile(folder.filePath("3"), kMark + "pla n");
    QVERIFY(QDir().mkpath(folder.filePath("4")));
    writeFile(folder.filePath("x"), kMark + "plan");
    TextSearch search;
    search.start(folder.path(), notes, "PLAN");
    QCOMPARE(allFound(search), QList<int>({4, 1, 0}));
    QVERIFY(!search.isRunning());
    QVERIFY(search.take().positions.isEmpty());
}

// A search started while another runs ends it: nothing of the first is handed out, however far
// it got. So does a stop.
void TestTextMatch::laterSearchEndsEarlierOne() {
    QTemporaryDir folder;
    NArray notes;
    for (int id = 1; id <= 3000; ++id) {
        notes.append(QStringList{QString::number(id), id % 2 ? "odd" : "even"});
        writeFile(folder.filePath(QString::number(id)), kMark + "body " + QByteArray::number(id));
    }
    TextSearch search;
    search.start(folder.path(), notes, "ODD");
    search.start(folder.path(), notes, "BODY 29");
    QList<int> expected;
    for (int id = 3000; id >= 1; --id) {
        if (QByteArray::number(id).startsWith("29"))
            expected.append(id - 1);
    }
    QCOMPARE(allFound(search), expected);
    search.start(folder.path(), notes, "EVEN");
    search.stop();
    QVERIFY(!search.isRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QVERIFY(search.take().positions.isEmpty());
}

QTEST_GUILESS_MAIN(TestTextMatch)
#include "tst_textmatch.moc"
