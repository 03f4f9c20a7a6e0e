#include "cutshortrecord.h"
#include "immutable.h"
#include "platform/failure.h"
#include "store/deletenotes.h"
#include "store/indexfiles.h"
#include "store/trash.h"
#include "testfolder.h"

#include <QtTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {
const QByteArray kMark("\xEF\xBB\xBF");
const QByteArray kIndex("1:a\r\n2:b: with a colon\r\n3:c\r\n");

class Counted : public CommandProgress {
public:
    void stage(const QString&, qsizetype total) override { this->total = total; }
    void tick() override { ++ticks; }
    qsizetype total = -1;
    qsizetype ticks = 0;
};

// The group Default of notes 1, 2 and 3 holding a, b and c, loaded as the window loads it,
// in the notes folder below root ("Notes/" unless given).
void loadStore(const TestFolder& folder, const QString& root = "Notes/") {
    folder.write(root + "Index.txt", "Default\r\n");
    folder.write(root + "Default/Index.txt", kIndex);
    for (const char* id : {"1", "2", "3"})
        folder.write(root + "Default/" + id, kMark + QByteArray(1, char('a' + id[0] - '1')));
    Groups = {"Default"};
    ActiveGroup = 0;
    Notes = ReadNotesIndex("Default", &NotesStamp);
    ShownNotes = Notes;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The trash's entries as "group/id:title=body", sorted.
QStringList trashed() {
    QStringList entries;
    for (const TrashEntry& entry : ListTrash().entries)
        entries.append(entry.group + '/' + entry.id + ':' + entry.title + '=' +
                       QString::fromUtf8(readAll(entry.bodyPath).mid(3)));
    entries.sort();
    return entries;
}
} // namespace

class TestDeleteNotes : public QObject {
    Q_OBJECT

private slots:
    void deletedNotesAreInTheTrash();
    void trashThatCannotTakeThemFailsTheDelete_data();
    void trashThatCannotTakeThemFailsTheDelete();
    void bodyThatCannotMoveStaysListed();
    void cutShortDeleteIsFinishedAtTheNextStart();
};

// Display numbers 3 and 1 are notes 3 and 1: they leave the index and the list, and their
// bodies are in the trash under their titles.
void TestDeleteNotes::deletedNotesAreInTheTrash() {
    TestFolder folder;
    loadStore(folder);
    Counted progress;
    const RemovalOutcome outcome = deleteNotes("Default", {3, 1}, progress);
    QCOMPARE(outcome.done, 2);
    QVERIFY(outcome.left.isEmpty());
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("2:b: with a colon\r\n"));
    QCOMPARE(Notes.size(), 1);
    QVERIFY(!folder.exists("Notes/Default/1"));
    QVERIFY(!folder.exists("Notes/Default/3"));
    QCOMPARE(trashed(), QStringList({"Default/1:a=a", "Default/3:c=c"}));
    QCOMPARE(progress.total, 2);
    QCOMPARE(progress.ticks, 2);
}

// A trash that cannot be written fails the delete, or leaves the note, with a reason naming
// the file: nothing leaves the index and every body is where it was.
void TestDeleteNotes::trashThatCannotTakeThemFailsTheDelete_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("a file where the trash goes") << "file";
    QTest::newRow("an immutable trash") << "immutable";
    QTest::newRow("a full disk") << "full";
}

void TestDeleteNotes::trashThatCannotTakeThemFailsTheDelete() {
    QFETCH(QString, how);
    TestFolder folder;
    QString root = "Notes/";
    QString named = folder.path("Notes/ trash");
    QString reason = named;
    std::optional<Immutable> immutable;
    if (how == "file") {
        folder.write("Notes/ trash", "a file in the trash's place");
    } else if (how == "immutable") {
#ifdef Q_OS_WIN
        QSKIP("a folder held open on Windows still takes new files");
#endif
        QDir().mkpath(named);
        immutable.emplace(QStringList{named});
        if (!immutable->ok())
            QSKIP("chattr +i needs root and a file system that has it");
    } else {
#ifdef Q_OS_WIN
        QSKIP("a small tmpfs is Linux's");
#else
        const QString disk = folder.path("disk");
        QDir().mkpath(disk);
        if (geteuid() != 0 ||
            QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", disk}) != 0)
            QSKIP("a small tmpfs cannot be mounted here");
        root = "disk/Notes/";
        setNotesPrefix(disk + "/Notes/");
        named = folder.path("disk/Notes");
        reason = "No space left on device";
#endif
    }
    loadStore(folder, root);
    if (how == "full") {
        QDir().mkpath(folder.path(root + " trash"));
        QFile filler(folder.path("disk/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
        }
    }
    Counted progress;
    QString told;
    try {
        const RemovalOutcome outcome = deleteNotes("Default", {2}, progress);
        QCOMPARE(outcome.done, 0);
        QCOMPARE(outcome.left.size(), 1);
        QCOMPARE(outcome.left[0].title, QString("b: with a colon"));
        told = outcome.left[0].reason;
    } catch (const Failure& failure) {
        told = failure.text();
    }
    const QByteArray index = folder.read(root + "Default/Index.txt");
    const QByteArray body = folder.read(root + "Default/2");
    immutable.reset();
    if (how == "full")
        QProcess::execute("umount", {"--lazy", folder.path("disk")});
    QVERIFY2(told.contains(reason) && told.contains(named), qPrintable(told));
    QCOMPARE(index, kIndex);
    QCOMPARE(body, kMark + "b");
    QCOMPARE(Notes.size(), 3);
}

// A body that will not move (another program holds it) keeps its note listed and names it;
// the trash keeps no record of it.
void TestDeleteNotes::bodyThatCannotMoveStaysListed() {
    TestFolder folder;
    loadStore(folder);
    const Immutable immutable({folder.path("Notes/Default/2")});
    if (!immutable.ok())
        QSKIP("chattr +i needs root and a file system that has it");
    Counted progress;
    const RemovalOutcome outcome = deleteNotes("Default", {2, 1}, progress);
    QCOMPARE(outcome.done, 1);
    QCOMPARE(outcome.left.size(), 1);
    QVERIFY2(outcome.left[0].reason.contains(folder.path("Notes/Default/2")),
             qPrintable(outcome.left[0].reason));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("2:b: with a colon\r\n3:c\r\n"));
    QCOMPARE(trashed(), QStringList({"Default/1:a=a"}));
    QCOMPARE(QDir(folder.path("Notes/ trash")).entryList(QDir::Files).size(), 2);
}

// A kill between the index write and the renames leaves a body its index no longer lists,
// named by a record: the next start moves it. A listed body of a record (a kill before the
// index write) stays a note.
void TestDeleteNotes::cutShortDeleteIsFinishedAtTheNextStart() {
    TestFolder folder;
    loadStore(folder);
    folder.write("Notes/Default/Index.txt", "1:a\r\n3:c\r\n");
    const QByteArray record("Quillory trash 1\r\ndeleted=2027-01-02T12:08:05.000Z\r\n"
                            "group=Default\r\nid=%1\r\ntitle=%2\r\n");
    folder.write("Notes/ trash/20270102-120805-00000000000000a1.txt",
                 QByteArray(record).replace("%1", "1").replace("%2", "a"));
    folder.write("Notes/ trash/20270102-120805-00000000000000a2.txt",
                 QByteArray(record).replace("%1", "2").replace("%2", "b: with a colon"));
    const QString cut = writeCutShortRecord(
        folder, " trashing",
        {"", "20270102-120805-00000000000000a1", "20270102-120805-00000000000000a2"});
    QCOMPARE(SettleCutShortDeletes(), QStringList());
    QVERIFY(!folder.exists(cut));
    QCOMPARE(trashed(), QStringList({"Default/2:b: with a colon=b"}));
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "a");
    QVERIFY(!folder.exists("Notes/Default/2"));
}

QTEST_GUILESS_MAIN(TestDeleteNotes)
#include "tst_deletenotes.moc"
