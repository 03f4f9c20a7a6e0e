/*
 * Checks that a delete or a move can be undone and redone, on a real store whose files are read
 * back after the steps. A test writes and loads the store, does one step and hands its reversal to
 * an UndoHistory, then calls undo and redo in turn. In the tests of changes since, files are
 * rewritten by hand between two steps, as another program would do it. What counts is the disk,
 * the notes' order in the index included, and what the returned outcome tells.
 */
#include "quietprogress.h"
#include "store/deletenotes.h"
#include "store/indexfiles.h"
#include "store/movenotes.h"
#include "store/trash.h"
#include "store/undodelete.h"
#include "store/undohistory.h"
#include "store/undomove.h"
#include "testfolder.h"

#include <QtTest>

namespace {
const QByteArray kMark("\xEF\xBB\xBF");
// Compared byte for byte after an undo, so order, line ends and titles must all come back.
const QByteArray kIndex("1:a\r\n2:b\r\n3:c\r\n4:d\r\n");

// The group Default of notes 1 to 4 holding a to d, loaded as the window loads it.
void loadStore(const TestFolder& folder) {
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("Notes/Default/Index.txt", kIndex);
    for (const char* id : {"1", "2", "3", "4"})
        folder.write(QString("Notes/Default/") + id,
                     kMark + QByteArray(1, char('a' + id[0] - '1')));
    // The store's shared state, set only after the files are written, since Notes and its stamp
    // are read from them. Tests share these globals, so each one loads afresh.
    Groups = {"Default"};
    ActiveGroup = 0;
    Notes = ReadNotesIndex("Default", &NotesStamp);
    ShownNotes = Notes;
}

// Every note of the group as "id:title=body", in index order, read from the disk.
QStringList notesOnDisk(const TestFolder& folder, const QString& group = "Default") {
    // Goes by the index: a body file that no index line names does not show up here. Tests that
    // care about such leftovers look for the file itself.
    QStringList notes;
    const NArray rows = ReadNotesIndex(group);
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QString id = rows.id(row).toString();
        // mid(3) drops the three bytes of the mark, so only the text remains.
        notes.append(id + ':' + rows.title(row).toString() + '=' +
                     QString::fromUtf8(folder.read("Notes/" + group + "/" + id).mid(3)));
    }
    return notes;
}

// Beside Default, the group Work of note 1 holding w.
void addWork(const TestFolder& folder) {
    // Has to come after loadStore, which writes the same group index and sets Groups to Default
    // alone.
    folder.write("Notes/Index.txt", "Default\r\nWork\r\n");
    folder.write("Notes/Work/Index.txt", "1:w\r\n");
    folder.write("Notes/Work/1", kMark + "w");
    Groups = {"Default", "Work"};
}

// Moves notes 4 and 2 (display numbers 4 and 2) to Work, where they are 2 and 3, and keeps
// the step in history.
void moveTwo(UndoHistory& history) {
    Quiet progress;
    const MoveOutcome outcome = moveNotes("Default", "Work", {4, 2}, progress);
    // QCOMPARE returns from this helper only, not from the test. After a failure here the test
    // runs on with nothing kept in history.
    QCOMPARE(outcome.notes.taken.size(), 2);
    // The reversal is built from what was really taken, not from what was asked for.
    history.done(moveReversal("Default", "Work", outcome.notes.taken));
}

// Work already has note 1, so the newcomers get 2 and 3 in the order of the call: d first, then b.
const QStringList kMovedToWork{"1:w=w", "2:d=d", "3:b=b"};

// Deletes notes 2 and 4 (display numbers 4 and 2) and keeps the step in history.
void deleteTwo(UndoHistory& history) {
    Quiet progress;
    const RemovalOutcome outcome = deleteNotes("Default", {4, 2}, progress);
    QCOMPARE(outcome.taken.size(), 2);
    // done makes this the step that the next undo takes back.
    history.done(deleteReversal("Default", outcome.taken));
}
} // namespace

class TestUndo : public QObject {
    Q_OBJECT

private slots:
    void deleteUndoneAndRedone();
    void deleteUndoneAfterChangesSince_data();
    void deleteUndoneAfterChangesSince();
    void deleteRedoneAfterChangesSince_data();
    void deleteRedoneAfterChangesSince();
    void moveUndoneAndRedone();
    void moveUndoneAfterChangesSince_data();
    void moveUndoneAfterChangesSince();
};

// Delete, undo, redo, undo: the notes come back to their rows with their titles and bodies
// each time, and go into the trash again in between.
void TestUndo::deleteUndoneAndRedone() {
    TestFolder folder;
    loadStore(folder);
    // Read from the disk before the delete, so the comparison after the undo does not rest on a
    // list written by hand.
    const QStringList before = notesOnDisk(folder);
    UndoHistory history;
    deleteTwo(history);
    QCOMPARE(history.undoWhat(), QString("Delete"));
    Quiet progress;
    // The second round matters: its undo takes back the redo, not the first delete, and has to
    // find the bodies in the entries which that redo put into the trash.
    for (int round = 0; round < 2; ++round) {
        const ReversalOutcome undone = history.undo(progress);
        QVERIFY(undone.told.isEmpty());
        QCOMPARE(undone.group, QString("Default"));
        // The ids come in index order, although the delete was given as 4, 2.
        QCOMPARE(undone.ids, QStringList({"2", "4"}));
        QCOMPARE(notesOnDisk(folder), before);
        QCOMPARE(folder.read("Notes/Default/Index.txt"), kIndex);
        QVERIFY(ListTrash().entries.isEmpty());
        // The only step has gone over to the redo side, so there is nothing more to undo.
        QVERIFY(!history.canUndo());
        QCOMPARE(history.redoWhat(), QString("Delete"));
        if (round == 1)
            break;
        const ReversalOutcome redone = history.redo(progress);
        QVERIFY(redone.told.isEmpty());
        QCOMPARE(notesOnDisk(folder), QStringList({"1:a=a", "3:c=c"}));
        QCOMPARE(ListTrash().entries.size(), 2);
        QVERIFY(history.canUndo());
    }
}

// What another program, another computer or the trash window did between the delete and its
// undo is kept: the undo does what it still can and tells the rest.
void TestUndo::deleteUndoneAfterChangesSince_data() {
    QTest::addColumn<QString>("since");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QString>("told");
    // The first column is a key that the test turns into a change on disk; an empty one changes
    // nothing. An empty last column means that nothing may be told.
    QTest::newRow("nothing") << "" << QStringList{"1:a=a", "2:b=b", "3:c=c", "4:d=d"}
                             << QByteArray("Default\r\n") << "";
    // The notes return between the others and not at the end: b goes after a, and d before the new
    // e.
    QTest::newRow("a note added") << "added"
                                  << QStringList{"1:a=a", "2:b=b", "3:c=c", "4:d=d", "5:e=e"}
                                  << QByteArray("Default\r\n") << "";
    // The new note x keeps id 4. The old d gets the next free id, 5, and its row comes after x.
    QTest::newRow("an id taken") << "taken"
                                 << QStringList{"1:a=a", "2:b=b", "3:c=c", "4:x=x", "5:d=d"}
                                 << QByteArray("Default\r\n") << "\"d\" came back under a new id";
    // The group is made again with only the two notes that were deleted, and is listed after
    // Other. What else it held does not come back.
    QTest::newRow("the group removed")
        << "removed" << QStringList{"2:b=b", "4:d=d"} << QByteArray("Other\r\nDefault\r\n")
        << "The group \"Default\" had been removed since";
    // Neither b nor d can return. The test looks for one line within all that is told, so naming b
    // is enough.
    QTest::newRow("the trash emptied")
        << "emptied" << QStringList{"1:a=a", "3:c=c"} << QByteArray("Default\r\n")
        << "\"b\" cannot come back: it is no longer in the trash.";
}

void TestUndo::deleteUndoneAfterChangesSince() {
    QFETCH(QString, since);
    QFETCH(QStringList, notes);
    QFETCH(QByteArray, groups);
    QFETCH(QString, told);
    TestFolder folder;
    loadStore(folder);
    UndoHistory history;
    deleteTwo(history);
    if (since == "added") {
        // The index as the delete left it, 1 and 3, with the other program's line added. Notes 2
        // and 4 are in the trash at this point.
        folder.write("Notes/Default/Index.txt", "1:a\r\n3:c\r\n5:e\r\n");
        folder.write("Notes/Default/5", kMark + "e");
    } else if (since == "taken") {
        folder.write("Notes/Default/Index.txt", "1:a\r\n3:c\r\n4:x\r\n");
        folder.write("Notes/Default/4", kMark + "x");
    } else if (since == "removed") {
        // Both the line in the group index and the folder go, so the undo has to bring back both.
        folder.write("Notes/Index.txt", "Other\r\n");
        QVERIFY(QDir(folder.path("Notes/Default")).removeRecursively());
    } else if (since == "emptied") {
        QVERIFY(EmptyTrash().isEmpty());
    }
    Quiet progress;
    const ReversalOutcome outcome = history.undo(progress);
    QCOMPARE(notesOnDisk(folder), notes);
    QCOMPARE(folder.read("Notes/Index.txt"), groups);
    if (told.isEmpty())
        QVERIFY2(outcome.told.isEmpty(), qPrintable(outcome.told.join('\n')));
    else
        QVERIFY2(outcome.told.join('\n').contains(told), qPrintable(outcome.told.join('\n')));
    // A step that brought nothing back has nothing to redo.
    QCOMPARE(history.canRedo(), since != "emptied");
    // The outcome carries the step that would reverse the undo, and has none exactly where the
    // history offers no redo.
    QCOMPARE(outcome.inverse.has_value(), since != "emptied");
}

// A redo deletes only the notes that are still as the undo left them.
void TestUndo::deleteRedoneAfterChangesSince_data() {
    QTest::addColumn<QString>("since");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<int>("told");
    QTest::newRow("nothing") << "" << QStringList{"1:a=a", "3:c=c"} << 0;
    // Note 2 stays because its title is no longer the one the undo gave back. Note 4 is unchanged
    // and is deleted, and one message tells of the note left alone.
    QTest::newRow("a title changed") << "title" << QStringList{"1:a=a", "2:B=b", "3:c=c"} << 1;
    QTest::newRow("a body changed") << "body" << QStringList{"1:a=a", "2:b=text", "3:c=c"} << 1;
    // Note 2 has already left the index, so the list looks as after a full redo. Only the message
    // shows the difference.
    QTest::newRow("a note gone") << "gone" << QStringList{"1:a=a", "3:c=c"} << 1;
}

void TestUndo::deleteRedoneAfterChangesSince() {
    QFETCH(QString, since);
    QFETCH(QStringList, notes);
    QFETCH(int, told);
    TestFolder folder;
    loadStore(folder);
    UndoHistory history;
    deleteTwo(history);
    Quiet progress;
    // Puts 2 and 4 back first; the changes below are made to the restored notes.
    history.undo(progress);
    if (since == "title")
        folder.write("Notes/Default/Index.txt", "1:a\r\n2:B\r\n3:c\r\n4:d\r\n");
    else if (since == "body")
        folder.write("Notes/Default/2", kMark + "text");
    else if (since == "gone")
        folder.write("Notes/Default/Index.txt", "1:a\r\n3:c\r\n4:d\r\n");
    const ReversalOutcome outcome = history.redo(progress);
    QCOMPARE(notesOnDisk(folder), notes);
    QCOMPARE(outcome.told.size(), told);
    // What the redo deleted comes back by the next undo.
    QVERIFY(history.canUndo());
    history.undo(progress);
    // Note 4 is untouched in all four rows, so the redo deletes it and this undo must return it,
    // whatever happened to note 2.
    QVERIFY(notesOnDisk(folder).contains("4:d=d"));
}

// Move, undo, redo, undo: the notes go back to their ids and rows in their group, and to the
// same ids and rows in the other group in between.
void TestUndo::moveUndoneAndRedone() {
    TestFolder folder;
    loadStore(folder);
    addWork(folder);
    // Taken while all four notes are still in Default.
    const QStringList before = notesOnDisk(folder);
    UndoHistory history;
    moveTwo(history);
    QCOMPARE(notesOnDisk(folder, "Work"), kMovedToWork);
    QCOMPARE(history.undoWhat(), QString("Move"));
    Quiet progress;
    for (int round = 0; round < 2; ++round) {
        const ReversalOutcome undone = history.undo(progress);
        QVERIFY2(undone.told.isEmpty(), qPrintable(undone.told.join('\n')));
        QCOMPARE(undone.group, QString("Default"));
        QCOMPARE(undone.ids, QStringList({"2", "4"}));
        QCOMPARE(notesOnDisk(folder), before);
        QCOMPARE(notesOnDisk(folder, "Work"), QStringList({"1:w=w"}));
        // The index of Work is checked just above; this makes sure that no body was left behind
        // without a line.
        QVERIFY(!folder.exists("Notes/Work/2") && !folder.exists("Notes/Work/3"));
        if (round == 1)
            break;
        const ReversalOutcome redone = history.redo(progress);
        QVERIFY(redone.told.isEmpty());
        // The outcome names the group that received the notes: Default after an undo, Work after a
        // redo.
        QCOMPARE(redone.group, QString("Work"));
        QCOMPARE(notesOnDisk(folder), QStringList({"1:a=a", "3:c=c"}));
        QCOMPARE(notesOnDisk(folder, "Work"), kMovedToWork);
    }
    // No file whose name begins with " moving " may remain in the store's folder after the steps.
    QVERIFY(QDir(folder.path("Notes")).entryList({" moving *"}, QDir::Files).isEmpty());
}

// What changed between the move and its undo is kept, and what could not go back as it was
// is told.
void TestUndo::moveUndoneAfterChangesSince_data() {
    QTest::addColumn<QString>("since");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QStringList>("work");
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QString>("told");
    QTest::newRow("nothing") << "" << QStringList{"1:a=a", "2:b=b", "3:c=c", "4:d=d"}
                             << QStringList{"1:w=w"} << QByteArray("Default\r\nWork\r\n") << "";
    // As with the delete, x keeps id 4 and d gets 5. Work is back to its own note in all of these
    // rows.
    QTest::newRow("an id taken") << "taken"
                                 << QStringList{"1:a=a", "2:b=b", "3:c=c", "4:x=x", "5:d=d"}
                                 << QStringList{"1:w=w"} << QByteArray("Default\r\nWork\r\n")
                                 << "\"d\" went back under a new id";
    // Default is made again after Work and holds only the notes that went back to it. Notes 1 and
    // 3 were removed with the folder.
    QTest::newRow("the group removed")
        << "removed" << QStringList{"2:b=b", "4:d=d"} << QStringList{"1:w=w"}
        << QByteArray("Work\r\nDefault\r\n") << "The group \"Default\" had been removed since";
    // d has left Work since, so b alone goes back to Default and d is told.
    QTest::newRow("a note gone on")
        << "gone" << QStringList{"1:a=a", "2:b=b", "3:c=c"} << QStringList{"1:w=w"}
        << QByteArray("Default\r\nWork\r\n") << "\"d\" is no longer in \"Work\"";
}

void TestUndo::moveUndoneAfterChangesSince() {
    QFETCH(QString, since);
    QFETCH(QStringList, notes);
    QFETCH(QStringList, work);
    QFETCH(QByteArray, groups);
    QFETCH(QString, told);
    TestFolder folder;
    loadStore(folder);
    addWork(folder);
    UndoHistory history;
    moveTwo(history);
    if (since == "taken") {
        folder.write("Notes/Default/Index.txt", "1:a\r\n3:c\r\n4:x\r\n");
        folder.write("Notes/Default/4", kMark + "x");
    } else if (since == "removed") {
        folder.write("Notes/Index.txt", "Work\r\n");
        QVERIFY(QDir(folder.path("Notes/Default")).removeRecursively());
    } else if (since == "gone") {
        // Removes line and body of note 2, which is d under its id in Work. b keeps its id 3
        // there.
        folder.write("Notes/Work/Index.txt", "1:w\r\n3:b\r\n");
        QVERIFY(QFile::remove(folder.path("Notes/Work/2")));
    }
    Quiet progress;
    const ReversalOutcome outcome = history.undo(progress);
    QCOMPARE(notesOnDisk(folder), notes);
    QCOMPARE(notesOnDisk(folder, "Work"), work);
    QCOMPARE(folder.read("Notes/Index.txt"), groups);
    if (told.isEmpty())
        QVERIFY2(outcome.told.isEmpty(), qPrintable(outcome.told.join('\n')));
    else
        QVERIFY2(outcome.told.join('\n').contains(told), qPrintable(outcome.told.join('\n')));
    // At least one note went back in each of the rows, so there is something to redo, even where d
    // was gone.
    QVERIFY(history.canRedo());
}

// No GUI application is started, as these tests touch only files and the store's state.
QTEST_GUILESS_MAIN(TestUndo)
#include "tst_undo.moc"
