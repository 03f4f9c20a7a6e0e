#include "immutable.h"
#include "store/helper.h"
#include "testfolder.h"

#include <QDir>
#include <QtTest>

namespace {
const QByteArray kMark("\xEF\xBB\xBF");

// The store a move of the notes 1 (a) and 2 (b) from Default into Work, as 5 and 6, left, a
// state by its files. Work listed 4 before the move.
struct Store {
    QByteArray sourceIndex;
    QByteArray targetIndex;
    QStringList sourceBodies;      // of Default, each holding its note's text
    QStringList targetBodies;      // of Work
    QStringList othersInWork = {}; // files of Work that hold another program's note
};

QByteArray bodyOf(const QString& id) {
    static const QMap<QString, QByteArray> texts{
        {"1", "a"}, {"2", "b"}, {"4", "x"}, {"5", "a"}, {"6", "b"}};
    return kMark + texts.value(id);
}

void write(const TestFolder& folder, const Store& store) {
    folder.write("Notes/Index.txt", "Default\r\nWork\r\n");
    folder.write("Notes/Default/Index.txt", store.sourceIndex);
    folder.write("Notes/Work/Index.txt", store.targetIndex);
    for (const QString& id : store.sourceBodies)
        folder.write("Notes/Default/" + id, bodyOf(id));
    for (const QString& id : store.targetBodies)
        folder.write("Notes/Work/" + id, bodyOf(id.section('.', 0, 0)));
    for (const QString& id : store.othersInWork)
        folder.write("Notes/Work/" + id, kMark + "another program's note");
}

// The files of a folder, the index left out.
QStringList bodies(const TestFolder& folder, const QString& group) {
    return QDir(folder.path("Notes/" + group))
        .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)
        .filter(QRegularExpression("^(?!Index\\.txt$)"));
}

QStringList records(const TestFolder& folder) {
    return QDir(folder.path("Notes")).entryList({" moving *"}, QDir::Files | QDir::Hidden);
}

// The record of a move cut short: the program that wrote it has ended, and its lock with it.
QString writeRecord() {
    return WriteMoveRecord("Default", "Work", {{"1", "5"}, {"2", "6"}}).path;
}
} // namespace

Q_DECLARE_METATYPE(Store)

class TestMoveRecord : public QObject {
    Q_OBJECT

private slots:
    void cutShortMoveIsSettled_data();
    void cutShortMoveIsSettled();
    void anotherComputersRecordStays();
    void recordStaysWhileAFileCannotGo();
    void runningMoveIsNotSettled_data();
    void runningMoveIsNotSettled();
};

void TestMoveRecord::cutShortMoveIsSettled_data() {
    QTest::addColumn<Store>("before");
    QTest::addColumn<Store>("after");
    const QByteArray bothSources = "1:a\r\n2:b\r\n";
    const QByteArray onlyFour = "4:x\r\n";
    const QByteArray withCopies = "4:x\r\n5:a\r\n6:b\r\n";
    const Store untouched{bothSources, onlyFour, {"1", "2"}, {"4"}};
    QTest::newRow("before any copy") << untouched << untouched;
    QTest::newRow("copying, one copy unfinished")
        << Store{bothSources, onlyFour, {"1", "2"}, {"4", "5", "6.copying"}} << untouched;
    QTest::newRow("copied, the target listing them")
        << Store{bothSources, withCopies, {"1", "2"}, {"4", "5", "6"}} << untouched;
    QTest::newRow("source let go, one source deleted")
        << Store{"", withCopies, {"1"}, {"4", "5", "6"}}
        << Store{"", withCopies, {}, {"4", "5", "6"}};
    QTest::newRow("done") << Store{"", withCopies, {}, {"4", "5", "6"}}
                          << Store{"", withCopies, {}, {"4", "5", "6"}};
    // Files another program put under the same names, and rows it changed, are not the move's.
    QTest::newRow("another program's file under a copy's name")
        << Store{bothSources, onlyFour, {"1", "2"}, {"4", "5"}, {"6"}}
        << Store{bothSources, onlyFour, {"1", "2"}, {"4"}, {"6"}};
    QTest::newRow("another note listed under a copy's id")
        << Store{bothSources, "4:x\r\n5:other\r\n", {"1", "2"}, {"4"}, {"5"}}
        << Store{bothSources, "4:x\r\n5:other\r\n", {"1", "2"}, {"4"}, {"5"}};
}

// What a move cut short at any point left is finished or undone at the next start: every note
// is listed once, with its body, and no body is left that no index lists.
void TestMoveRecord::cutShortMoveIsSettled() {
    QFETCH(Store, before);
    QFETCH(Store, after);
    TestFolder folder;
    write(folder, before);
    writeRecord();
    SettleCutShortMoves();
    QCOMPARE(folder.read("Notes/Default/Index.txt"), after.sourceIndex);
    QCOMPARE(folder.read("Notes/Work/Index.txt"), after.targetIndex);
    QCOMPARE(bodies(folder, "Default"), after.sourceBodies);
    QStringList targetBodies = after.targetBodies + after.othersInWork;
    targetBodies.sort();
    QCOMPARE(bodies(folder, "Work"), targetBodies);
    QCOMPARE(records(folder), QStringList());
}

void TestMoveRecord::anotherComputersRecordStays() {
    TestFolder folder;
    write(folder, {"1:a\r\n2:b\r\n", "4:x\r\n", {"1", "2"}, {"4", "5"}});
    const QString record = writeRecord();
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    folder.write("Notes/" + QFileInfo(record).fileName(),
                 "elsewhere" + text.mid(text.indexOf("\r\n")));
    SettleCutShortMoves();
    QCOMPARE(bodies(folder, "Work"), QStringList({"4", "5"}));
    QCOMPARE(records(folder).size(), 1);
}

void TestMoveRecord::recordStaysWhileAFileCannotGo() {
    TestFolder folder;
    write(folder, {"", "4:x\r\n5:a\r\n6:b\r\n", {"1"}, {"4", "5", "6"}});
    writeRecord();
    {
        const Immutable immutable({folder.path("Notes/Default/1")});
        if (!immutable.ok())
            QSKIP("chattr +i needs root and a file system that has it");
        SettleCutShortMoves();
        QCOMPARE(bodies(folder, "Default"), QStringList({"1"}));
        QCOMPARE(records(folder).size(), 1);
    }
    SettleCutShortMoves();
    QCOMPARE(bodies(folder, "Default"), QStringList());
    QCOMPARE(records(folder), QStringList());
}

// The record of a move that runs, held by this program or by another process on the same notes
// folder.
void TestMoveRecord::runningMoveIsNotSettled_data() {
    QTest::addColumn<bool>("inAnotherProcess");
    QTest::newRow("another program's move") << true;
    QTest::newRow("this program's own move") << false;
}

// A start beside a running move leaves its files and record alone: what it has copied and
// listed so far would look like a move cut short. Once the program that held it is gone (a
// kill -9 here), the record is settled as one cut short.
void TestMoveRecord::runningMoveIsNotSettled() {
    QFETCH(bool, inAnotherProcess);
    TestFolder folder;
    const Store copied{"1:a\r\n2:b\r\n", "4:x\r\n5:a\r\n6:b\r\n", {"1", "2"}, {"4", "5", "6"}};
    write(folder, copied);
    MoveRecord running = WriteMoveRecord("Default", "Work", {{"1", "5"}, {"2", "6"}});
    QProcess holder;
    if (inAnotherProcess) {
        running.lock.release();
        holder.start(LOCKHOLDER_PATH, {running.path});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine(), QByteArray("held\n"));
    } else {
        QVERIFY(running.lock.isHeld());
    }

    SettleCutShortMoves();
    QCOMPARE(folder.read("Notes/Work/Index.txt"), copied.targetIndex);
    QCOMPARE(bodies(folder, "Work"), copied.targetBodies);
    QCOMPARE(records(folder).size(), 1);

    if (inAnotherProcess) {
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
    } else {
        running.lock.release();
    }
    SettleCutShortMoves();
    QCOMPARE(folder.read("Notes/Work/Index.txt"), QByteArray("4:x\r\n"));
    QCOMPARE(bodies(folder, "Work"), QStringList({"4"}));
    QCOMPARE(records(folder), QStringList());
}

QTEST_GUILESS_MAIN(TestMoveRecord)
#include "tst_moverecord.moc"
