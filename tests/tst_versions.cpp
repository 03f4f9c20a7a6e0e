/*
 * Checks how the text that a save replaces is kept as a version of its note, and how versions are
 * listed, read and pruned. SaveKeepingVersion gets the save as a function: it first keeps the old
 * body beside a .txt record, then runs the save, and takes the version back if the save throws.
 * The tests pass in saves that write, look at the disk midway or fail, then compare the result
 * with ListVersions, ReadVersion and the files themselves. Some repeat this on an exFAT image,
 * where the body cannot get a second name and is moved instead.
 */
#include "platform/failure.h"
#include "platform/filestamp.h"
#include "store/notebodies.h"
#include "store/versions.h"
#include "testfolder.h"

#include <QtTest>

#ifndef Q_OS_WIN
#include "exfatimage.h"
#endif

namespace {
// The UTF-8 byte order mark that the bodies on disk begin with. ReadVersion and LoadNoteBody give
// the text without it and with \n for \r\n.
const QByteArray kMark("\xEF\xBB\xBF");
// Handed in as the time of keeping, so that order, age and the time written in a record are known.
// The conflict test for two computers replaces this very time in a record's text.
const QDateTime kNow(QDate(2027, 1, 2), QTime(12, 8, 5), Qt::UTC);

void writeStore(const TestFolder& folder) {
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("Notes/Default/Index.txt", "1:a note\r\n");
    folder.write("Notes/Default/1", kMark + "first\r\ntext");
}

// Hidden and system files are listed too, so that a leftover of the writing would be counted. The
// names come sorted, and a folder that does not exist gives an empty list.
QStringList versionFiles(const TestFolder& folder) {
    return QDir(folder.path("Notes/ versions/Default/1"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// A save of the text to the note id of Default.
std::function<void()> save(const QString& text, const QString& id = "1") {
    // The copies are needed: the function runs later, inside SaveKeepingVersion, and references to
    // the parameters would by then outlive this call.
    return [=] { SaveNoteBody("Default", id, text); };
}

#ifndef Q_OS_WIN
// Puts the notes folder on the stick, with the note 1 of Default.
void useStick(const ExfatImage& stick) {
    // From here on the store's functions work on the stick, while the paths of a TestFolder still
    // lead to its own folder.
    setNotesPrefix(stick.folder() + "/Notes/");
    QDir().mkpath(stick.folder() + "/Notes/Default");
    QFile body(stick.folder() + "/Notes/Default/1");
    if (!body.open(QIODevice::WriteOnly) || body.write(kMark + "on the stick") < 0)
        qFatal("cannot write on the stick");
}
#endif

QStringList titlesOf(const QList<NoteVersion>& versions) {
    QStringList titles;
    // A version with a fault stands as "damaged", so one comparison covers the order, the titles
    // and the faults.
    for (const NoteVersion& version : versions)
        titles.append(version.fault.isEmpty() ? version.title : "damaged");
    return titles;
}
} // namespace

class TestVersions : public QObject {
    Q_OBJECT

private slots:
    void replacedTextIsKeptByASecondName();
    void theVersionIsWholeBeforeTheSave();
    void aTextIsKeptOnce();
    void aTextKeptOnTwoComputersIsListedOnce();
    void conflictCopiesOfAVersionAreVersions();
    void newNoteKeepsNothing();
    void withoutLinksTheBodyMovesAway();
    void failingKeepLeavesTheBody();
    void failingSaveTakesTheVersionBack();
    void pruningKeepsTheNewestAndTheYoung_data();
    void pruningKeepsTheNewestAndTheYoung();
    void namesAndLinksReachNothingOutside();
};

// The version is the old body itself (the same file), and the save's rename leaves it the old
// text.
void TestVersions::replacedTextIsKeptByASecondName() {
    TestFolder folder;
    writeStore(folder);
    const FileStamp before = fileStamp(folder.path("Notes/Default/1"));
    QCOMPARE(SaveKeepingVersion("Default", "1", "a note", save("second"), kNow),
             KeptVersion::Linked);
    // This save does not go through SaveKeepingVersion, so "second" is not kept and one version
    // remains.
    SaveNoteBody("Default", "1", "third");
    const QList<NoteVersion> versions = ListVersions("Default", "1");
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions[0].title, QString("a note"));
    QCOMPARE(versions[0].kept, kNow);
    // An equal file number shows a second name of the same file; a copy would have a number of its
    // own.
    QCOMPARE(fileStamp(versions[0].path).fileNumber, before.fileNumber);
    QCOMPARE(ReadVersion(versions[0]), QString("first\ntext"));
    QCOMPARE(LoadNoteBody("Default", "1"), QString("third"));
}

// What a kill during the save would leave: the record whole under its name, nothing of its
// writing left, and the old text under the entry's name beside it.
void TestVersions::theVersionIsWholeBeforeTheSave() {
    TestFolder folder;
    writeStore(folder);
    // Runs at the moment when the old text is kept and the new one not yet written. A failing
    // check leaves only this lambda, before its save.
    const auto checkedSave = [&] {
        const QStringList files = versionFiles(folder);
        // The kept body and its .txt record.
        QCOMPARE(files.size(), 2);
        const QList<NoteVersion> versions = ListVersions("Default", "1");
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions[0].fault, QString());
        QCOMPARE(versions[0].title, QString("a note"));
        QCOMPARE(ReadVersion(versions[0]), QString("first\ntext"));
        SaveNoteBody("Default", "1", "second");
    };
    QCOMPARE(SaveKeepingVersion("Default", "1", "a note", checkedSave, kNow), KeptVersion::Linked);
    QCOMPARE(LoadNoteBody("Default", "1"), QString("second"));
}

void TestVersions::aTextIsKeptOnce() {
    TestFolder folder;
    writeStore(folder);
    // Writes the same text again, so the second save below finds a body that is already kept and
    // adds nothing. The third replaces "other", which is new: two versions result, with two files
    // each.
    QCOMPARE(SaveKeepingVersion("Default", "1", "a note", save("first\ntext"), kNow),
             KeptVersion::Linked);
    QCOMPARE(SaveKeepingVersion("Default", "1", "retitled", save("other"), kNow.addSecs(60)),
             KeptVersion::None);
    QCOMPARE(SaveKeepingVersion("Default", "1", "retitled", save("third"), kNow.addSecs(120)),
             KeptVersion::Linked);
    QCOMPARE(titlesOf(ListVersions("Default", "1")), (QStringList{"retitled", "a note"}));
    QCOMPARE(versionFiles(folder).size(), 4);
}

// Both computers that merged one conflict copy keep its text, under names of their own: the
// History lists it once, at the newest.
void TestVersions::aTextKeptOnTwoComputersIsListedOnce() {
    TestFolder folder;
    writeStore(folder);
    SaveKeepingVersion("Default", "1", "a note", save("second"), kNow);
    const QString name = ListVersions("Default", "1").constFirst().name;
    const QString other = "20270102-130000-00000000000000c2";
    const QString versions = "Notes/ versions/Default/1/";
    folder.write(versions + other, folder.read(versions + name));
    // The copied record gets a time of 13:00:00, later than both versions kept here at 12:08:05
    // and 12:09:05.
    folder.write(versions + other + ".txt",
                 folder.read(versions + name + ".txt")
                     .replace("2027-01-02T12:08:05", "2027-01-02T13:00:00"));
    // Keeps "second" at 12:09:05. Of the two versions that hold the first text, the one of
    // 13:00:00 is listed and the one of 12:08:05 is left out, so two names remain of three
    // versions.
    SaveKeepingVersion("Default", "1", "a note", save("third"), kNow.addSecs(60));
    QStringList names;
    for (const NoteVersion& version : ListVersions("Default", "1"))
        names.append(version.name == other ? "other computer's" : ReadVersion(version));
    QCOMPARE(names, (QStringList{"other computer's", "second"}));
}

// What a sync engine keeps beside a version that two computers wrote differently is listed
// among the note's versions with its text, not passed over: with a copy of the record, as that
// record tells; without one, as a version whose record is missing.
void TestVersions::conflictCopiesOfAVersionAreVersions() {
    TestFolder folder;
    writeStore(folder);
    SaveKeepingVersion("Default", "1", "a note", save("second"), kNow);
    // The first name is the body's, as it sorts before the same name with .txt behind it.
    const QString kept = "Notes/ versions/Default/1/" + versionFiles(folder).front();
    const QString copy = kept + ".sync-conflict-20270102-130000-ABCDEFG";
    folder.write(copy, kMark + "their text");
    folder.write(copy + ".txt", folder.read(kept + ".txt").replace("title=a note", "title=theirs"));
    // No record is written for this copy: it is listed with a fault, but its text can still be
    // read.
    folder.write(kept + " (conflicted copy 2027-01-02 130000)", kMark + "another text");

    const QList<NoteVersion> versions = ListVersions("Default", "1");
    QCOMPARE(titlesOf(versions), (QStringList{"theirs", "damaged", "a note"}));
    QStringList texts;
    for (const NoteVersion& version : versions)
        texts.append(ReadVersion(version));
    QCOMPARE(texts, (QStringList{"their text", "another text", "first\ntext"}));
}

void TestVersions::newNoteKeepsNothing() {
    TestFolder folder;
    writeStore(folder);
    // Note 2 has no body yet, so there is no text to keep, and not even a folder for its versions
    // is made.
    QCOMPARE(SaveKeepingVersion("Default", "2", "new", save("new", "2"), kNow), KeptVersion::None);
    QCOMPARE(LoadNoteBody("Default", "2"), QString("new"));
    QVERIFY(!folder.exists("Notes/ versions/Default/2"));
    QVERIFY(ListVersions("Default", "2").isEmpty());
}

// On a stick without links the body moves among the versions by a rename, never a copy, and
// the save writes the new body in its place.
void TestVersions::withoutLinksTheBodyMovesAway() {
#ifdef Q_OS_WIN
    QSKIP("the stick is an exFAT image mounted on Linux");
#else
    ExfatImage stick;
    if (!stick.missing().isEmpty())
        QSKIP(qPrintable("This machine lacks " + stick.missing()));
    TestFolder folder;
    // Has to follow the TestFolder, so that the stick is the notes folder in use.
    useStick(stick);
    // Tells a move from a copy: the body's old place must already be empty when the save begins.
    const auto saveOnTheStick = [&] {
        QVERIFY(!QFile::exists(stick.folder() + "/Notes/Default/1"));
        SaveNoteBody("Default", "1", "new");
    };
    QCOMPARE(SaveKeepingVersion("Default", "1", "a note", saveOnTheStick, kNow),
             KeptVersion::MovedAway);
    const QList<NoteVersion> versions = ListVersions("Default", "1");
    QCOMPARE(versions.size(), 1);
    QCOMPARE(ReadVersion(versions[0]), QString("on the stick"));
    QCOMPARE(LoadNoteBody("Default", "1"), QString("new"));
#endif
}

// A file where the versions' folder must go: the keep fails with the file's name, and the body
// is where it was.
void TestVersions::failingKeepLeavesTheBody() {
    TestFolder folder;
    writeStore(folder);
    folder.write("Notes/ versions/Default", "a file in the folder's place");
    try {
        SaveKeepingVersion("Default", "1", "a note", save("lost"), kNow);
        QFAIL("a version was kept where its folder cannot be");
    } catch (const Failure& failure) {
        QVERIFY2(failure.text().contains(folder.path("Notes/ versions/Default")),
                 qPrintable(failure.text()));
    }
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "first\r\ntext");
}

// A save that fails leaves the note as it was and keeps nothing, also where the body had moved.
void TestVersions::failingSaveTakesTheVersionBack() {
    TestFolder folder;
    writeStore(folder);
    const auto failingSave = [] { throw Failure("Cannot write file: No space left on device"); };
    QVERIFY_THROWS_EXCEPTION(Failure,
                             SaveKeepingVersion("Default", "1", "a note", failingSave, kNow));
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "first\r\ntext");
    // Neither a body nor a record may remain; whether the empty folder does is left open.
    QVERIFY(versionFiles(folder).isEmpty());
#ifndef Q_OS_WIN
    ExfatImage stick;
    if (!stick.missing().isEmpty())
        QSKIP(qPrintable("This machine lacks " + stick.missing()));
    // Here the body was moved before the save failed, so it has to be moved back, or the note
    // would have lost its text.
    useStick(stick);
    QVERIFY_THROWS_EXCEPTION(Failure,
                             SaveKeepingVersion("Default", "1", "a note", failingSave, kNow));
    QCOMPARE(LoadNoteBody("Default", "1"), QString("on the stick"));
    QVERIFY(ListVersions("Default", "1").isEmpty());
#endif
}

void TestVersions::pruningKeepsTheNewestAndTheYoung_data() {
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("daysApart");
    QTest::addColumn<int>("left");
    QTest::newRow("fewer than the bound, all young") << 5 << 1 << 5;
    QTest::newRow("more than the bound, all young") << 25 << 1 << 20;
    // The versions are 80, 60, 40, 20 and 0 days old at kNow. Only the first goes: one of exactly
    // 60 days stays.
    QTest::newRow("few, some older than 60 days") << 5 << 20 << 4;
}

void TestVersions::pruningKeepsTheNewestAndTheYoung() {
    QFETCH(int, saves);
    QFETCH(int, daysApart);
    QFETCH(int, left);
    TestFolder folder;
    writeStore(folder);
    // Sets the times so that the last save falls on kNow: 25 saves a day apart begin 24 days
    // before it.
    const QDateTime first = kNow.addDays(-daysApart * (saves - 1));
    for (int i = 0; i < saves; ++i) {
        SaveKeepingVersion("Default", "1", "save " + QString::number(i),
                           save("text " + QString::number(i)), first.addDays(daysApart * i));
    }
    // An old version with an unreadable record. Pruning leaves it and does not count it towards
    // the bound, so the list holds one more than the row says and ends with it.
    folder.write("Notes/ versions/Default/1/20200101-000000-0000000000000001.txt", "damaged");
    folder.write("Notes/ versions/Default/1/20200101-000000-0000000000000001", kMark + "x");
    QCOMPARE(PruneVersions("Default", "1", {}, kNow), QStringList());
    const QList<NoteVersion> versions = ListVersions("Default", "1");
    QCOMPARE(versions.size(), left + 1);
    QCOMPARE(versions.front().title, "save " + QString::number(saves - 1));
    QCOMPARE(versions.back().fault.isEmpty(), false);
}

void TestVersions::namesAndLinksReachNothingOutside() {
    TestFolder folder;
    writeStore(folder);
    // The empty function would throw std::bad_function_call if it were run, so a Failure here
    // shows that the name is refused before the save.
    QVERIFY_THROWS_EXCEPTION(Failure, SaveKeepingVersion("..", "1", "x", {}, kNow));
    QVERIFY_THROWS_EXCEPTION(Failure, ListVersions("Default", "../1"));
    QVERIFY(!folder.exists("Notes/ versions"));

    // With the versions' folder a link to a place beside the notes, keeping must fail before it
    // writes anything there, and the save must not run.
    QDir().mkpath(folder.path("elsewhere"));
    if (!QFile::link(folder.path("elsewhere"), folder.path("Notes/ versions")))
        QSKIP("no symbolic links here");
    QVERIFY_THROWS_EXCEPTION(Failure, SaveKeepingVersion("Default", "1", "x", save("x"), kNow));
    QVERIFY(QDir(folder.path("elsewhere")).isEmpty());
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "first\r\ntext");
}

QTEST_GUILESS_MAIN(TestVersions)
#include "tst_versions.moc"
