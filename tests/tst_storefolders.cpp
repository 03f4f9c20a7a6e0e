/*
 * Checks how the store lays out its folders on disk: the groups index and the group folders being
 * made, a group's folder being removed by way of a set-aside folder and the trash, interrupted
 * removals being settled, and folder names being compared. The store works from globals
 * (`ActiveGroup`, `Groups` and the notes prefix), so a test sets these before the call that
 * depends on them. Tests that touch the disk first make their own `TestFolder`, then call the
 * store and look at the files and the trash listing it left.
 */
#include "cutshortrecord.h"
#include "platform/failure.h"
#include "platform/names.h"
#include "store/helper.h"
#include "store/trash.h"
#include "testfolder.h"

#include <QProcess>
#include <QtTest>

#include <unistd.h>

namespace {
// The group folders set aside by removals, by their names in the notes folder.
QStringList asideFolders(const TestFolder& folder) {
    // The pattern begins with a space, as the set-aside names do, so a group plainly called
    // "removing x" would not be counted.
    return QDir(folder.path("Notes")).entryList({" removing *"}, QDir::Dirs | QDir::Hidden);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives a text of its own, so that a comparison can tell it from
    // an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

// QtTest runs each private slot as a test; a slot ending in `_data` is no test but fills the rows
// with which its namesake is run, once per row.
class TestStoreFolders : public QObject {
    Q_OBJECT

private slots:
    void checkDefaultCreatesStore();
    void checkDefaultKeepsExistingStore();
    void checkDefaultReplacesGrouplessIndex();
    void notesFolderPlacement_data();
    void notesFolderPlacement();
    void ensureGroupFolders();
    void removeGroupFolder();
    void removalTellsProgress();
    void removeMissingGroupFolderFails();
    void removeGroupFolderStaysInside();
    void removalKeepsPermissions();
    void cutShortRemovalIsNeverTakenOver();
    void runningRemovalIsLeftAlone();
    void folderKeyComparesAsNtfs_data();
    void folderKeyComparesAsNtfs();
};

void TestStoreFolders::checkDefaultCreatesStore() {
    TestFolder folder;
    // Starts away from 0, so that the 0 expected below can only come from `CheckDefault`.
    ActiveGroup = 5;
    CheckDefault();
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\n"));
    QCOMPARE(ActiveGroup, 0);
    // `CheckDefault` writes the index alone; the folder of the group comes later, from
    // `EnsureGroupFolders`.
    QVERIFY(!folder.exists("Notes/Default"));
}

void TestStoreFolders::checkDefaultKeepsExistingStore() {
    TestFolder folder;
    folder.write("Notes/Index.txt", "Work\r\nHome\r\n");
    // Position 1 is the second of the two groups, so it is valid and has to survive the call.
    ActiveGroup = 1;
    CheckDefault();
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Work\r\nHome\r\n"));
    QCOMPARE(ActiveGroup, 1);
}

void TestStoreFolders::checkDefaultReplacesGrouplessIndex() {
    TestFolder folder;
    // The index exists but lists no group, which has to end like a missing one: "Default" is
    // written and position 3, which no longer fits, becomes 0.
    folder.write("Notes/Index.txt", "");
    ActiveGroup = 3;
    CheckDefault();
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\n"));
    QCOMPARE(ActiveGroup, 0);
}

void TestStoreFolders::notesFolderPlacement_data() {
    QTest::addColumn<QString>("defaultDir");
    QTest::addColumn<QString>("rootIndex");
    QTest::addColumn<QString>("groupFolder");
    QTest::newRow("default") << "Notes\\"
                             << "Notes/Index.txt"
                             << "Notes/Default";
    // The prefix is joined to names as plain text, with no separator added: "Notes" and
    // "Index.txt" give "NotesIndex.txt" beside the place where the folder would be.
    QTest::newRow("without its backslash") << "Notes"
                                           << "NotesIndex.txt"
                                           << "NotesDefault";
    QTest::newRow("empty") << ""
                           << "Index.txt"
                           << "Default";
    QTest::newRow("nested") << "My\\Notes\\"
                            << "My/Notes/Index.txt"
                            << "My/Notes/Default";
}

void TestStoreFolders::notesFolderPlacement() {
    QFETCH(QString, defaultDir);
    QFETCH(QString, rootIndex);
    QFETCH(QString, groupFolder);
    TestFolder folder;
    setNotesPrefix(defaultDir);
    CheckDefault();
    // The order matters: `CheckDefault` writes the index, this line reads it back into `Groups`,
    // and `EnsureGroupFolders` makes a folder for each usable name there.
    Groups = ReadGroupsIndex();
    EnsureGroupFolders();
    QCOMPARE(folder.read(rootIndex), QByteArray("Default\r\n"));
    QVERIFY(QFileInfo(folder.path(groupFolder)).isDir());
}

void TestStoreFolders::ensureGroupFolders() {
    TestFolder folder;
    QTemporaryDir elsewhere;
    // An absolute prefix with both kinds of slash. Its "store" folder does not exist yet, so
    // making a group's folder has to make the parent too.
    setNotesPrefix(elsewhere.path() + "/store\\");
    // The last three names must be passed over without an exception: ".." and "../escape" lead out
    // of the store (the latter to the "escape" looked for below), and "CON" is a device name on
    // Windows.
    Groups = {"Default", "Work", "..", "../escape", "CON"};
    EnsureGroupFolders();
    QVERIFY(QFileInfo(elsewhere.path() + "/store/Default").isDir());
    QVERIFY(QFileInfo(elsewhere.path() + "/store/Work").isDir());
    QVERIFY(!QFileInfo::exists(elsewhere.path() + "/escape"));
    QVERIFY(!QFileInfo::exists(elsewhere.path() + "/store/CON"));
}

void TestStoreFolders::removeGroupFolder() {
    TestFolder folder;
    folder.write("Notes/Work/Index.txt", "1:a\r\n");
    folder.write("Notes/Work/1", "a");
    folder.write("Notes/Work/deeper/still/file", "x");
    // A read-only note must still reach the trash: on Unix, moving a file needs write permission
    // on its folders, not on the file.
    QFile::setPermissions(folder.path("Notes/Work/1"), QFileDevice::ReadOwner);
    RemoveGroupFolder("Work");
    QVERIFY(!folder.exists("Notes/Work"));
    // The note is in the trash under its title; the folder inside, which no note is, stays where
    // the group's folder was set aside.
    const TrashListing trash = ListTrash();
    // `QCOMPARE` leaves the test when it fails, so `entries[0]` below is only reached when there
    // is an entry.
    QCOMPARE(trash.entries.size(), 1);
    QCOMPARE(QStringList({trash.entries[0].group, trash.entries[0].id, trash.entries[0].title}),
             QStringList({"Work", "1", "a"}));
    QCOMPARE(readAll(trash.entries[0].bodyPath), QByteArray("a"));
    const QStringList aside = asideFolders(folder);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(folder.read("Notes/" + aside[0] + "/deeper/still/file"), QByteArray("x"));
}

// The count told is the count gone: each call finds that many fewer entries in the folder.
void TestStoreFolders::removalTellsProgress() {
    TestFolder folder;
    folder.write("Notes/Work/Index.txt", "1:a\r\n2:b\r\n");
    folder.write("Notes/Work/1", "a");
    folder.write("Notes/Work/2", "b");
    folder.write("Notes/Work/deeper/file", "x");
    QList<QPair<qsizetype, qsizetype>> told;
    QList<qsizetype> left;
    RemoveGroupFolder("Work", {}, [&](qsizetype removed, qsizetype total) {
        told.append({removed, total});
        const QStringList aside = asideFolders(folder);
        // Counts the notes still in the set-aside folder at the moment of the call; -1 stands for
        // there not being exactly one such folder. The first call already has to find it, so the
        // rename comes before the first note is moved.
        left.append(aside.size() == 1
                        ? QDir(folder.path("Notes/" + aside[0])).entryList({"1", "2"}).size()
                        : -1);
    });
    // The total is 2, the notes alone: neither the index nor the inner folder counts. A call with
    // 0 removed comes before the first move.
    QCOMPARE(told, (QList<QPair<qsizetype, qsizetype>>{{0, 2}, {1, 2}, {2, 2}}));
    QCOMPARE(left, (QList<qsizetype>{2, 1, 0}));
    QCOMPARE(ListTrash().entries.size(), 2);
    QVERIFY(!folder.exists("Notes/Work"));
}

void TestStoreFolders::removeMissingGroupFolderFails() {
    TestFolder folder;
    folder.write("Notes/File", "not a folder");
    try {
        RemoveGroupFolder("Work");
        QFAIL("a missing folder was removed");
    } catch (const Failure& failure) {
        QVERIFY2(failure.text().contains(folder.path("Notes/Work")), qPrintable(failure.text()));
    }
    // A plain file under the group's name is refused as well, and has to stay.
    QVERIFY_THROWS_EXCEPTION(Failure, RemoveGroupFolder("File"));
    QVERIFY(folder.exists("Notes/File"));
}

void TestStoreFolders::removeGroupFolderStaysInside() {
    TestFolder folder;
    folder.write("outside/canary", "alive");
    QDir().mkpath(folder.path("Notes/Work"));
    // Two links to the same outside folder: one stands in a group folder's place and must be
    // refused, the other lies inside a real group folder and must not be followed when that is
    // removed.
    QVERIFY(QFile::link(folder.path("outside"), folder.path("Notes/Linked")));
    QVERIFY(QFile::link(folder.path("outside"), folder.path("Notes/Work/inner")));

    QVERIFY_THROWS_EXCEPTION(Failure, RemoveGroupFolder("Linked"));
    RemoveGroupFolder("Work");
    QVERIFY(!folder.exists("Notes/Work"));
    QCOMPARE(folder.read("outside/canary"), QByteArray("alive"));
    QVERIFY(QFileInfo(folder.path("Notes/Linked")).isSymLink());
}

// A hard link shares its file's mode: a removal that made files writable would change a file
// outside the store.
void TestStoreFolders::removalKeepsPermissions() {
    TestFolder folder;
    folder.write("outside", "read only");
    QVERIFY(QFile::setPermissions(folder.path("outside"), QFileDevice::ReadOwner));
    QDir().mkpath(folder.path("Notes/Work"));
    // `QFile::link` would make a symbolic link; a second name for the same file needs the system
    // call.
    QVERIFY(::link(QFile::encodeName(folder.path("outside")).constData(),
                   QFile::encodeName(folder.path("Notes/Work/1")).constData()) == 0);
    RemoveGroupFolder("Work");
    QVERIFY(!folder.exists("Notes/Work"));
    // Leaves out Qt's User bits (0x0700), which tell what the user running the test may do and so
    // could differ for root.
    const QFileDevice::Permissions ownerGroupOther(0x7077);
    QCOMPARE(QFile::permissions(folder.path("outside")) & ownerGroupOther,
             QFileDevice::Permissions(QFileDevice::ReadOwner));
}

// A removal that could not finish leaves nothing under the group's name: a new group of that
// name starts empty, and the next start deletes what was left.
void TestStoreFolders::cutShortRemovalIsNeverTakenOver() {
    if (geteuid() != 0)
        QSKIP("an immutable file needs root");
    TestFolder folder;
    folder.write("Notes/Index.txt", "Default\r\nWork\r\n");
    folder.write("Notes/Work/Index.txt", "1:a\r\n2:b\r\n");
    folder.write("Notes/Work/1", "a");
    folder.write("Notes/Work/2", "b");
    const QString stuck = folder.path("Notes/Work/2");
    // An immutable file can be neither renamed nor deleted, but the folder holding it can still be
    // renamed. So the group is set aside, note 1 is moved and note 2 stays. A `chattr` that cannot
    // be started also gives a nonzero result and skips the test.
    if (QProcess::execute("chattr", {"+i", stuck}) != 0)
        QSKIP("chattr cannot make a file immutable here");
    RemoveGroupFolder("Work");
    const QStringList left = asideFolders(folder);
    QCOMPARE(left.size(), 1);
    // The flag is cleared under the file's new path, since its folder has been renamed; with the
    // flag still set, the next start could not move the note either.
    QProcess::execute("chattr", {"-i", folder.path("Notes/" + left[0] + "/2")});
    QCOMPARE(ListTrash().entries.size(), 1);
    const auto records = [&] {
        return QDir(folder.path("Notes")).entryList({" trashing *"}, QDir::Files | QDir::Hidden);
    };
    QCOMPARE(records().size(), 1);

    // The next start moves the note that stayed into the trash, as its record says, then
    // removes the rest.
    SettleCutShortDeletes();
    // "Work" is listed again, as if the user had made a new group of that name; its folder must
    // come out empty, not filled from the old one.
    Groups = {"Default", "Work"};
    EnsureGroupFolders();
    QCOMPARE(QDir(folder.path("Notes")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({" trash", "Default", "Work"}));
    QVERIFY(ReadNotesIndex("Work").isEmpty());
    QStringList trashed;
    for (const TrashEntry& entry : ListTrash().entries)
        trashed.append(entry.group + '/' + entry.id + ':' + entry.title + '=' +
                       readAll(entry.bodyPath));
    trashed.sort();
    QCOMPARE(trashed, QStringList({"Work/1:a=a", "Work/2:b=b"}));
    // The removal's record stayed for the file that would not move, and goes with the folder.
    QCOMPARE(records(), QStringList());
}

// A group folder set aside by another program's -Group that still runs (it may yet put the
// folder back, should its index write fail) is left alone by a start, until that program ends.
void TestStoreFolders::runningRemovalIsLeftAlone() {
    TestFolder folder;
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("Notes/ removing 00000000000000ab/Index.txt", "1:a\r\n");
    folder.write("Notes/ removing 00000000000000ab/1", "a");
    const QString cut = writeCutShortRecord(folder, " trashing", {" removing 00000000000000ab"});
    QProcess holder;
    holder.start(LOCKHOLDER_PATH, {folder.path("Notes/ removing 00000000000000ab")});
    // Waits for the helper's "held" line, so that `EnsureGroupFolders` does not run before the
    // folder is held.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));
    Groups = {"Default"};
    EnsureGroupFolders();
    QCOMPARE(folder.read("Notes/ removing 00000000000000ab/1"), QByteArray("a"));

    // Killed, the helper cannot let go by itself: its hold has to end with the process, hence the
    // wait for its end before the second start.
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    EnsureGroupFolders();
    QCOMPARE(QDir(folder.path("Notes")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({" trash", "Default"}));
    // No record tells its group: it is in the trash under the title its index gave it, to be
    // restored where the user says.
    const TrashListing trash = ListTrash();
    QCOMPARE(trash.entries.size(), 1);
    QCOMPARE(trash.entries[0].title, QString("a"));
    QVERIFY(!trash.entries[0].fault.isEmpty());
    QCOMPARE(readAll(trash.entries[0].bodyPath), QByteArray("a"));
    QVERIFY(!folder.exists(cut));
}

QTEST_GUILESS_MAIN(TestStoreFolders)
#include "tst_storefolders.moc"

void TestStoreFolders::folderKeyComparesAsNtfs_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("oneFolder");
    QTest::newRow("ASCII case") << "Default"
                                << "DEFAULT" << true;
    QTest::newRow("umlaut case") << "Ärger"
                                 << "ärger" << true;
    // "A" followed by a combining diaeresis must equal the single character "ä", so the key has to
    // settle composition as well as case.
    QTest::newRow("composed and decomposed") << "A\u0308rger"
                                             << "ärger" << true;
    // The lower-case word ends in "ς", not "σ"; both have "Σ" as their capital, so upper-casing
    // joins them where lower-casing letter by letter would not.
    QTest::newRow("final sigma") << "ΟΔΟΣ"
                                 << "οδος" << true;
    QTest::newRow("sharp s in either case") << "straße"
                                            << "STRAßE" << true;
    // Full case folding would join these; no file system does.
    QTest::newRow("sharp s is no SS") << "straße"
                                      << "STRASSE" << false;
    QTest::newRow("ligature is no FF") << "\uFB00"
                                       << "FF" << false;
    // Lower-casing alone could turn "İ" into "i"; the capital of "i" is "I", so the two stay
    // apart.
    QTest::newRow("dotted capital I") << "\u0130"
                                      << "i" << false;
}

void TestStoreFolders::folderKeyComparesAsNtfs() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, oneFolder);
    // Only the equality of the two keys is checked, so the form of a key may change freely as long
    // as the same names still meet.
    QCOMPARE(folderKey(a) == folderKey(b), oneFolder);
}
