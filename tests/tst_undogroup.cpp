#include "cutshortrecord.h"
#include "immutable.h"
#include "platform/failure.h"
#include "quietprogress.h"
#include "store/groupcommands.h"
#include "store/indexfiles.h"
#include "store/trash.h"
#include "store/undogroupremoval.h"
#include "testfolder.h"

#include <QtTest>

namespace {
const QByteArray kMark("\xEF\xBB\xBF");
const QString kCopy = QStringLiteral("3.sync-conflict-20270101-120000-ABCDEFG");

// The groups Default, Work and Home; Work holds notes 3, 1 and 2 in that order (a, b, c) and a
// sync engine's conflict copy of note 3. Loaded as the window loads them, Default active.
void loadStore(const TestFolder& folder) {
    folder.write("Notes/Index.txt", "Default\r\nWork\r\nHome\r\n");
    folder.write("Notes/Default/Index.txt", "");
    folder.write("Notes/Home/Index.txt", "");
    folder.write("Notes/Work/Index.txt", "3:a\r\n1:b\r\n2:c\r\n");
    folder.write("Notes/Work/3", kMark + "text a");
    folder.write("Notes/Work/1", kMark + "text b");
    folder.write("Notes/Work/2", kMark + "text c");
    folder.write("Notes/Work/" + kCopy, kMark + "other a");
    Groups = ReadGroupsIndex(&GroupsStamp);
    ActiveGroup = 0;
    Notes = ReadNotesIndex("Default", &NotesStamp);
    ShownNotes = Notes;
}

// What a group holds on disk: its index and each listed body.
QByteArray groupOnDisk(const TestFolder& folder, const QString& group) {
    QByteArray bytes = folder.read("Notes/" + group + "/Index.txt");
    const NArray rows = ReadNotesIndex(group);
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QString id = rows.id(row).toString();
        bytes += id.toUtf8() + "=" + folder.read("Notes/" + group + "/" + id) + ";";
    }
    return bytes;
}

const QByteArray kWorkAsItWas =
    "3:a\r\n1:b\r\n2:c\r\n3=" + kMark + "text a;1=" + kMark + "text b;2=" + kMark + "text c;";
} // namespace

class TestUndoGroup : public QObject {
    Q_OBJECT

private slots:
    void removalTellsWhatWent();
    void undoRedoUndo();
    void groupMadeAgainSince();
    void entryEmptiedSince();
    void failedListingPutsBodiesBack();
    void cutShortUndoIsSettled();
    void redoRefusedWhenChangedSince_data();
    void redoRefusedWhenChangedSince();
};

void TestUndoGroup::removalTellsWhatWent() {
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    const RemovedGroup removed = removeGroup("Work", quiet);
    QCOMPARE(removed.name, QString("Work"));
    QCOMPARE(removed.place, 1);
    QStringList notes;
    for (const RemovedFiles::Note& note : removed.files.notes) {
        QVERIFY(!note.entry.isEmpty());
        QVERIFY(folder.exists("Notes/ trash/" + note.entry));
        notes.append(note.id + ":" + note.title);
    }
    QCOMPARE(notes, QStringList({"3:a", "1:b", "2:c"}));
    QCOMPARE(removed.files.others.size(), 1);
    QCOMPARE(removed.files.others[0].name, kCopy);
    QCOMPARE(folder.read("Notes/ trash/" + removed.files.others[0].entry), kMark + "other a");
}

// Undone, the group is back at its place with its notes in their order under their ids; redone,
// it goes again; undone again, it is back again. The trash holds nothing of it while it is back.
void TestUndoGroup::undoRedoUndo() {
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    const Reversal undo = groupRemovalReversal(removeGroup("Work", quiet));
    QCOMPARE(undo.what, QString("Remove Group"));
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nHome\r\n"));

    const ReversalOutcome undone = undo.run(quiet);
    QCOMPARE(undone.told, QStringList());
    QCOMPARE(undone.group, QString("Work"));
    QCOMPARE(undone.ids, QStringList({"3", "1", "2"}));
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nWork\r\nHome\r\n"));
    QCOMPARE(groupOnDisk(folder, "Work"), kWorkAsItWas);
    QCOMPARE(folder.read("Notes/Work/" + kCopy), kMark + "other a");
    QCOMPARE(ListTrash().entries.size(), 0);
    QCOMPARE(Groups, GArray({"Default", "Work", "Home"}));
    QCOMPARE(ActiveGroup, 0);
    QVERIFY(undone.inverse);

    const ReversalOutcome redone = (*undone.inverse)(quiet);
    QCOMPARE(redone.told, QStringList());
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nHome\r\n"));
    QVERIFY(!folder.exists("Notes/Work"));
    QCOMPARE(ListTrash().entries.size(), 4);
    QVERIFY(redone.inverse);

    const ReversalOutcome again = (*redone.inverse)(quiet);
    QCOMPARE(again.told, QStringList());
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nWork\r\nHome\r\n"));
    QCOMPARE(groupOnDisk(folder, "Work"), kWorkAsItWas);
    QCOMPARE(ListTrash().entries.size(), 0);
}

// A group of that folder made since (here by another computer, spelt otherwise): the notes join
// it after its own, under new ids where theirs are taken, and the user is told.
void TestUndoGroup::groupMadeAgainSince() {
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    const Reversal undo = groupRemovalReversal(removeGroup("Work", quiet));
    folder.write("Notes/Index.txt", "Default\r\nHome\r\nwork\r\n");
    folder.write("Notes/work/Index.txt", "1:new\r\n");
    folder.write("Notes/work/1", kMark + "new text");

    const ReversalOutcome undone = undo.run(quiet);
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nHome\r\nwork\r\n"));
    QCOMPARE(undone.group, QString("work"));
    QCOMPARE(undone.ids, QStringList({"3", "4", "2"}));
    QCOMPARE(folder.read("Notes/work/Index.txt"), QByteArray("1:new\r\n3:a\r\n4:b\r\n2:c\r\n"));
    QCOMPARE(folder.read("Notes/work/1"), kMark + "new text");
    QCOMPARE(folder.read("Notes/work/4"), kMark + "text b");
    QCOMPARE(undone.told.size(), 2);
    QVERIFY2(undone.told[0].contains("\"work\""), qPrintable(undone.told[0]));
    QVERIFY2(undone.told[1].startsWith("1 of the notes have new ids"), qPrintable(undone.told[1]));
    // Redone, the group goes as the undo left it, the other computer's note with it, into the
    // trash.
    QVERIFY(undone.inverse);
    (*undone.inverse)(quiet);
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nHome\r\n"));
    QCOMPARE(ListTrash().entries.size(), 5);
}

// An entry emptied from the trash since is told; the other notes come back.
void TestUndoGroup::entryEmptiedSince() {
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    const RemovedGroup removed = removeGroup("Work", quiet);
    const QString gone = removed.files.notes[1].entry;
    for (const TrashEntry& entry : ListTrash().entries) {
        if (entry.name == gone)
            QCOMPARE(EmptyTrash({entry}), QStringList());
    }
    const ReversalOutcome undone = groupRemovalReversal(removed).run(quiet);
    QCOMPARE(undone.ids, QStringList({"3", "2"}));
    QCOMPARE(folder.read("Notes/Work/Index.txt"), QByteArray("3:a\r\n2:c\r\n"));
    QCOMPARE(undone.told.size(), 1);
    QVERIFY2(undone.told[0].contains("\"b\" of \"Work\""), qPrintable(undone.told[0]));
}

// The index cannot take the notes (another program holds it): they go back into the trash with
// their records, and the step may run again.
void TestUndoGroup::failedListingPutsBodiesBack() {
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    const Reversal undo = groupRemovalReversal(removeGroup("Work", quiet));
    folder.write("Notes/Work/Index.txt", "");
    {
        const Immutable immutable({folder.path("Notes/Work/Index.txt")});
        if (!immutable.ok())
            QSKIP("chattr +i needs root and a file system that has it");
        QVERIFY_THROWS_EXCEPTION(Failure, undo.run(quiet));
    }
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nHome\r\n"));
    QCOMPARE(QDir(folder.path("Notes/Work")).entryList(QDir::Files), QStringList({"Index.txt"}));
    QCOMPARE(ListTrash().entries.size(), 4);
    const ReversalOutcome undone = undo.run(quiet);
    QCOMPARE(undone.told, QStringList());
    QCOMPARE(groupOnDisk(folder, "Work"), kWorkAsItWas);
}

// A kill between the bodies' moves and the index write leaves them unlisted in the group, beside
// records that still name them: the next start puts them back into the trash.
void TestUndoGroup::cutShortUndoIsSettled() {
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    const RemovedGroup removed = removeGroup("Work", quiet);
    folder.write("Notes/Index.txt", "Default\r\nWork\r\nHome\r\n");
    QVERIFY(QDir().mkpath(folder.path("Notes/Work")));
    const RemovedFiles::Note& note = removed.files.notes[0];
    QVERIFY(QDir().rename(folder.path("Notes/ trash/" + note.entry),
                          folder.path("Notes/Work/" + note.id)));
    writeCutShortRecord(folder, " trashing", {"", note.entry + "\\Work\\" + note.id});
    QCOMPARE(SettleCutShortDeletes(), QStringList());
    QVERIFY(!folder.exists("Notes/Work/" + note.id));
    QCOMPARE(folder.read("Notes/ trash/" + note.entry), kMark + "text a");
    QCOMPARE(ListTrash().entries.size(), 4);
}

void TestUndoGroup::redoRefusedWhenChangedSince_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("a note added") << "added";
    QTest::newRow("a title changed") << "retitled";
    QTest::newRow("the group removed") << "removed";
}

// Redo removes the group only as the undo left it: changed since, it stays and the user is told.
void TestUndoGroup::redoRefusedWhenChangedSince() {
    QFETCH(QString, change);
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    const ReversalOutcome undone = groupRemovalReversal(removeGroup("Work", quiet)).run(quiet);
    QByteArray rootIndex = "Default\r\nWork\r\nHome\r\n";
    QByteArray index = "3:a\r\n1:b\r\n2:c\r\n";
    if (change == "added")
        index += "4:d\r\n";
    else if (change == "retitled")
        index = "3:A\r\n1:b\r\n2:c\r\n";
    else
        rootIndex = "Default\r\nHome\r\n";
    folder.write("Notes/Index.txt", rootIndex);
    folder.write("Notes/Work/Index.txt", index);

    const ReversalOutcome redone = (*undone.inverse)(quiet);
    QVERIFY(!redone.inverse);
    QCOMPARE(redone.told.size(), 1);
    QVERIFY2(redone.told[0].contains("\"Work\""), qPrintable(redone.told[0]));
    QCOMPARE(folder.read("Notes/Index.txt"), rootIndex);
    QCOMPARE(folder.read("Notes/Work/Index.txt"), index);
    QCOMPARE(ListTrash().entries.size(), 0);
}

QTEST_GUILESS_MAIN(TestUndoGroup)
#include "tst_undogroup.moc"
