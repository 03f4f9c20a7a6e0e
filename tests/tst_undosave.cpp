#include "platform/failure.h"
#include "quietprogress.h"
#include "store/indexfiles.h"
#include "store/notebodies.h"
#include "store/savenote.h"
#include "store/state.h"
#include "store/undosave.h"
#include "store/versions.h"
#include "testfolder.h"

#include <QtTest>

#include <algorithm>

namespace {
const QByteArray kMark("\xEF\xBB\xBF");

// The group Default with the note 1 "old" of the text "old text", loaded as the window loads it.
void loadStore(const TestFolder& folder) {
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("Notes/Default/Index.txt", "1:old\r\n");
    folder.write("Notes/Default/1", kMark + "old text");
    Groups = ReadGroupsIndex(&GroupsStamp);
    ActiveGroup = 0;
    Notes = ReadNotesIndex("Default", &NotesStamp);
    ShownNotes = Notes;
}

// The note 1 as the editor holds it once viewed (the list shown afresh, as the window shows it
// after an undo), saved as title and body; gives what it replaced.
ReplacedText viewAndSave(const QString& title, const QString& body) {
    Notes = ReadNotesIndex("Default", &NotesStamp);
    ShownNotes = Notes;
    EditedNote note;
    note.id = "1";
    note.title = Notes.title(0).toString();
    if (QFileInfo::exists(nativePath(noteBodyPath("Default", "1"))))
        LoadNoteBody("Default", "1", &note.bodyStamp);
    ReplacedText replaced;
    if (saveNote("Default", title, body, note, &replaced) != SavedAs::Rewritten)
        qFatal("the viewed note was not rewritten");
    return replaced;
}

QStringList versionTexts(const QString& id) {
    QStringList texts;
    for (const NoteVersion& version : ListVersions("Default", id))
        texts.append(ReadVersion(version));
    std::sort(texts.begin(), texts.end());
    return texts;
}
} // namespace

class TestUndoSave : public QObject {
    Q_OBJECT

private slots:
    void undoRedoUndo();
    void titleAloneComesBack();
    void bodyThatWasMissing();
    void changedSince_data();
    void changedSince();
    void groupRemovedSince();
    void versionGoneSince();
};

// Undone, the text and the title before the save come back as a save that keeps the saved text
// as a version; redone, the saved text comes back the same way; undone again, the first again.
void TestUndoSave::undoRedoUndo() {
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    const ReplacedText replaced = viewAndSave("new", "new text");
    QVERIFY(replaced.changedNote());
    const Reversal undo = saveReversal(replaced);
    QCOMPARE(undo.what, QString("Save"));

    const ReversalOutcome undone = undo.run(quiet);
    QCOMPARE(undone.told, QStringList());
    QCOMPARE(undone.group, QString("Default"));
    QCOMPARE(undone.ids, QStringList({"1"}));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:old\r\n"));
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "old text");
    QCOMPARE(versionTexts("1"), QStringList({"new text", "old text"}));
    QVERIFY(undone.inverse);

    const ReversalOutcome redone = (*undone.inverse)(quiet);
    QCOMPARE(redone.told, QStringList());
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:new\r\n"));
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "new text");
    QVERIFY(redone.inverse);

    const ReversalOutcome again = (*redone.inverse)(quiet);
    QCOMPARE(again.told, QStringList());
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:old\r\n"));
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "old text");
    // Each text is kept once, however often it comes back.
    QCOMPARE(versionTexts("1"), QStringList({"new text", "old text"}));
}

// A save that changed the title alone keeps no version; its undo puts the title back.
void TestUndoSave::titleAloneComesBack() {
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    const ReplacedText replaced = viewAndSave("renamed", "old text");
    QVERIFY(replaced.changedNote());
    QVERIFY(replaced.earlierVersion.isEmpty());
    const ReversalOutcome undone = saveReversal(replaced).run(quiet);
    QCOMPARE(undone.told, QStringList());
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:old\r\n"));
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "old text");
    QVERIFY(undone.inverse);
    (*undone.inverse)(quiet);
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:renamed\r\n"));
    QCOMPARE(versionTexts("1"), QStringList());
    // The very text and title saved again change nothing, and give nothing to undo.
    QVERIFY(!viewAndSave("renamed", "old text").changedNote());
}

// A listed note without a body: the save wrote its first text, and the undo empties it again,
// keeping that text as a version.
void TestUndoSave::bodyThatWasMissing() {
    TestFolder folder;
    loadStore(folder);
    QFile::remove(folder.path("Notes/Default/1"));
    Quiet quiet;
    const ReplacedText replaced = viewAndSave("old", "first text");
    QVERIFY(!replaced.hadBody);
    QVERIFY(replaced.changedNote());
    const ReversalOutcome undone = saveReversal(replaced).run(quiet);
    QCOMPARE(undone.told, QStringList());
    QCOMPARE(folder.read("Notes/Default/1"), kMark);
    QCOMPARE(versionTexts("1"), QStringList({"first text"}));
    QVERIFY(undone.inverse);
    (*undone.inverse)(quiet);
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "first text");
}

void TestUndoSave::changedSince_data() {
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("why");
    QTest::newRow("the body, by another program")
        << QByteArray("1:new\r\n") << QByteArray(kMark + "other text") << "was changed";
    QTest::newRow("the title, on another computer")
        << QByteArray("1:other\r\n") << QByteArray(kMark + "new text") << "was changed";
    QTest::newRow("deleted") << QByteArray("") << QByteArray() << "was deleted";
}

// A change made since is never overwritten: the text before the save comes back as a note of its
// own, titled as the note was, and the user is told.
void TestUndoSave::changedSince() {
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, body);
    QFETCH(QString, why);
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    const ReplacedText replaced = viewAndSave("new", "new text");
    folder.write("Notes/Default/Index.txt", index);
    if (body.isNull())
        QFile::remove(folder.path("Notes/Default/1"));
    else
        folder.write("Notes/Default/1", body);

    const ReversalOutcome undone = saveReversal(replaced).run(quiet);
    QVERIFY(!undone.inverse);
    QCOMPARE(undone.told.size(), 1);
    QVERIFY2(undone.told[0].contains(why), qPrintable(undone.told[0]));
    const QString id = body.isNull() ? "1" : "2";
    QCOMPARE(undone.ids, QStringList({id}));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), index + (id + ":old\r\n").toUtf8());
    QCOMPARE(folder.read("Notes/Default/" + id), kMark + "old text");
    if (!body.isNull())
        QCOMPARE(folder.read("Notes/Default/1"), body);
}

// The note's group removed since (by another program): it is made again, at the end of the root
// index, for the text before the save.
void TestUndoSave::groupRemovedSince() {
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    const ReplacedText replaced = viewAndSave("new", "new text");
    folder.write("Notes/Index.txt", "Other\r\n");
    QDir(folder.path("Notes/Default")).removeRecursively();

    const ReversalOutcome undone = saveReversal(replaced).run(quiet);
    QVERIFY(!undone.inverse);
    QCOMPARE(undone.told.size(), 2);
    QVERIFY2(undone.told[1].contains("made again"), qPrintable(undone.told[1]));
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Other\r\nDefault\r\n"));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:old\r\n"));
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "old text");
}

// The version that held the text before is gone (emptied, pruned): nothing changes, and the
// user is told.
void TestUndoSave::versionGoneSince() {
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    const ReplacedText replaced = viewAndSave("new", "new text");
    PruneVersions("Default", "1", {0, 60});
    const ReversalOutcome undone = saveReversal(replaced).run(quiet);
    QVERIFY(!undone.inverse);
    QCOMPARE(undone.told.size(), 1);
    QVERIFY2(undone.told[0].contains("no longer kept"), qPrintable(undone.told[0]));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:new\r\n"));
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "new text");
}

QTEST_GUILESS_MAIN(TestUndoSave)
#include "tst_undosave.moc"
