#include "platform/failure.h"
#include "store/indexfiles.h"
#include "store/notebodies.h"
#include "store/savenote.h"
#include "store/state.h"
#include "store/versions.h"
#include "testfolder.h"

#include <QtTest>

#ifndef Q_OS_WIN
#include "exfatimage.h"
#include "immutable.h"
#endif

#include <algorithm>

namespace {
const QByteArray kMark("\xEF\xBB\xBF");

// The notes folder below root (a "/"-separated folder) with the group Default and its notes
// (id, title, body), loaded as the main window loads them.
void writeStore(const QString& root, const QList<QStringList>& notes) {
    DefaultDir = root + "/Notes/";
    setNotesPrefix(DefaultDir);
    QDir().mkpath(root + "/Notes/Default");
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    };
    QByteArray index;
    for (const QStringList& note : notes) {
        index += (note[0] + ":" + note[1] + "\r\n").toUtf8();
        put(root + "/Notes/Default/" + note[0], kMark + note[2].toUtf8());
    }
    put(root + "/Notes/Index.txt", "Default\r\n");
    put(root + "/Notes/Default/Index.txt", index);
    Groups = ReadGroupsIndex(&GroupsStamp);
    ActiveGroup = 0;
    Notes = ReadNotesIndex("Default", &NotesStamp);
    ShownNotes = Notes;
}

// The note id of Default as the editor holds it once it is viewed.
EditedNote viewed(const QString& id) {
    EditedNote note;
    note.id = id;
    for (int position = 0; position < Notes.size(); ++position) {
        if (Notes.id(position) == id)
            note.title = Notes.title(position).toString();
    }
    LoadNoteBody("Default", id, &note.bodyStamp);
    return note;
}

// Saves as the editor does, which reloads the group's list afterwards.
SavedAs save(const QString& title, const QString& body, EditedNote& note) {
    const SavedAs saved = saveNote("Default", title, body, note);
    Notes = ReadNotesIndex("Default", &NotesStamp);
    ShownNotes = Notes;
    return saved;
}

// The texts of a note's versions, sorted: versions kept within one second have no order.
QStringList versionTexts(const QString& id) {
    QStringList texts;
    for (const NoteVersion& version : ListVersions("Default", id))
        texts.append(ReadVersion(version));
    std::sort(texts.begin(), texts.end());
    return texts;
}
} // namespace

class TestSaveVersions : public QObject {
    Q_OBJECT

private slots:
    void aSaveKeepsTheTextItReplaced();
    void eachTextIsKeptOnce_data();
    void eachTextIsKeptOnce();
    void aNewNoteOnAReusedIdHasNoHistory();
    void withoutLinksTheBodyMovesAndTheNoteHoldsTheNewText();
    void aFailedSaveLeavesNoNoteOfItsOwn();
};

// The version is titled as the note was, and the note is what the save wrote.
void TestSaveVersions::aSaveKeepsTheTextItReplaced() {
    TestFolder folder;
    writeStore(folder.dir.path(), {{"1", "a note", "first\r\ntext"}});
    EditedNote note = viewed("1");
    QCOMPARE(save("renamed", "second", note), SavedAs::Rewritten);
    const QList<NoteVersion> versions = ListVersions("Default", "1");
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions[0].title, QString("a note"));
    QCOMPARE(ReadVersion(versions[0]), QString("first\ntext"));
    QCOMPARE(LoadNoteBody("Default", "1"), QString("second"));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:renamed\r\n"));
}

void TestSaveVersions::eachTextIsKeptOnce_data() {
    QTest::addColumn<QStringList>("saves");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("the text it holds") << QStringList{"first"} << QStringList{};
    QTest::newRow("the same text twice") << QStringList{"second", "second"} << QStringList{"first"};
    QTest::newRow("back and forth")
        << QStringList{"a", "b", "a", "b", "first"} << QStringList{"a", "b", "first"};
}

// One editor saving again and again, as Ctrl+S does.
void TestSaveVersions::eachTextIsKeptOnce() {
    QFETCH(QStringList, saves);
    QFETCH(QStringList, kept);
    TestFolder folder;
    writeStore(folder.dir.path(), {{"1", "a note", "first"}});
    EditedNote note = viewed("1");
    for (const QString& text : saves)
        QCOMPARE(save("a note", text, note), SavedAs::Rewritten);
    QCOMPARE(versionTexts("1"), kept);
    QCOMPARE(Notes.size(), 1);
}

// Another program deleted note 2 and left its versions: a new note that takes the id 2 shows
// only its own, and the earlier note's stay in the versions folder.
void TestSaveVersions::aNewNoteOnAReusedIdHasNoHistory() {
    TestFolder folder;
    writeStore(folder.dir.path(), {{"1", "a note", "one"}, {"2", "old", "old text"}});
    EditedNote old = viewed("2");
    save("old", "older text", old);
    QCOMPARE(versionTexts("2"), QStringList{"old text"});
    writeStore(folder.dir.path(), {{"1", "a note", "one"}});
    QFile::remove(folder.path("Notes/Default/2"));

    EditedNote fresh;
    QCOMPARE(save("new", "new text", fresh), SavedAs::Added);
    QCOMPARE(fresh.id, QString("2"));
    QVERIFY(ListVersions("Default", "2").isEmpty());
    QCOMPARE(save("new", "newer text", fresh), SavedAs::Rewritten);
    QCOMPARE(versionTexts("2"), QStringList{"new text"});

    const QStringList aside =
        QDir(folder.path("Notes/ versions/Default")).entryList({"2 *"}, QDir::Dirs);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(QDir(folder.path("Notes/ versions/Default/" + aside[0])).entryList(QDir::Files).size(),
             2);
}

// On a stick without links the old body moves among the versions by a rename; the note holds
// the new text, and later saves go on without taking the body for another program's.
void TestSaveVersions::withoutLinksTheBodyMovesAndTheNoteHoldsTheNewText() {
#ifdef Q_OS_WIN
    QSKIP("the stick is an exFAT image mounted on Linux");
#else
    ExfatImage stick;
    if (!stick.missing().isEmpty())
        QSKIP(qPrintable("This machine lacks " + stick.missing()));
    TestFolder folder;
    writeStore(stick.folder(), {{"1", "a note", "on the stick"}});
    EditedNote note = viewed("1");
    QCOMPARE(save("a note", "second", note), SavedAs::Rewritten);
    QCOMPARE(save("a note", "third", note), SavedAs::Rewritten);
    QCOMPARE(LoadNoteBody("Default", "1"), QString("third"));
    QCOMPARE(versionTexts("1"), (QStringList{"on the stick", "second"}));
    QCOMPARE(Notes.size(), 1);
    QCOMPARE(ReadNotesIndex("Default").size(), 1);
#endif
}

// A body write that fails after the version got its second name takes the version back; the
// save then goes through once it can, with no note made of the text as another program's.
void TestSaveVersions::aFailedSaveLeavesNoNoteOfItsOwn() {
#ifdef Q_OS_WIN
    QSKIP("a folder held open on Windows still takes new files");
#else
    TestFolder folder;
    writeStore(folder.dir.path(), {{"1", "a note", "first"}});
    EditedNote note = viewed("1");
    {
        const Immutable held({folder.path("Notes/Default")});
        if (!held.ok())
            QSKIP("chattr +i does not work here");
        QVERIFY_THROWS_EXCEPTION(Failure, save("a note", "second", note));
        QVERIFY(ListVersions("Default", "1").isEmpty());
    }
    QCOMPARE(save("a note", "second", note), SavedAs::Rewritten);
    QCOMPARE(Notes.size(), 1);
    QCOMPARE(versionTexts("1"), QStringList{"first"});
    QCOMPARE(LoadNoteBody("Default", "1"), QString("second"));
#endif
}

QTEST_GUILESS_MAIN(TestSaveVersions)
#include "tst_saveversions.moc"
