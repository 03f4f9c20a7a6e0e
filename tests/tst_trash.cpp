/*
 * Runs the trash functions against a real folder and checks what they leave on disk and what they
 * return. A case writes a small store with writeStore, fills the trash through TrashNotes or
 * straight through writeEntry, then lists, restores, empties or expires and looks at the folder
 * again. An entry is a body file and a record of the same name with .txt added, which is why one
 * whole entry counts as two files. Where the same steps serve several inputs, a method ending in
 * _data holds the rows.
 */
#include "immutable.h"
#include "platform/failure.h"
#include "platform/filestamp.h"
#include "store/trash.h"
#include "testfolder.h"

#include <QElapsedTimer>
#include <QtTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {
// The UTF-8 byte order mark. The bodies written here begin with it, so comparisons with what is
// read back have to include it.
const QByteArray kMark("\xEF\xBB\xBF");
// A fixed clock, passed in wherever a time is needed. The rows of the expiry test are dated
// against it, so moving it changes their ages.
const QDateTime kNow(QDate(2027, 1, 2), QTime(12, 8, 5), Qt::UTC);

// A store of one group, Default, whose notes 1, 2 and 3 hold the texts a, b and c.
void writeStore(const TestFolder& folder) {
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("Notes/Default/Index.txt", "1:a\r\n2:b: with a colon\r\n3:c\r\n");
    // The id picks the letter: for "2" the sum is 'a' + '2' - '1', which is b.
    for (const char* id : {"1", "2", "3"})
        folder.write(QString("Notes/Default/") + id,
                     kMark + QByteArray(1, char('a' + id[0] - '1')));
}

// Hidden and system files and folders count too, so a leftover temporary file fails a comparison.
// A trash folder that does not exist gives an empty list.
QStringList trashFiles(const TestFolder& folder) {
    return QDir(folder.path("Notes/ trash"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// A trash entry as another program's hand might leave it: its body and its record.
// A null record is none.
void writeEntry(const TestFolder& folder, const QString& name, const QByteArray& record,
                bool withBody = true) {
    // Null and empty differ here: QByteArray() writes no file, while an empty array that is not
    // null would write an empty record.
    if (!record.isNull())
        folder.write("Notes/ trash/" + name + ".txt", record);
    if (withBody)
        folder.write("Notes/ trash/" + name, kMark + "kept");
}

// The deletion time is the same for whatever id and title are given, and it need not agree with
// the date in the entry's file name. The expiry test depends on that difference.
QByteArray recordOf(const QString& id, const QString& title) {
    return ("Quillory trash 1\r\ndeleted=2026-11-01T10:00:00.000Z\r\ngroup=Default\r\nid=" + id +
            "\r\ntitle=" + title + "\r\n")
        .toUtf8();
}

// Keeps the order of the bodies, so a whole result can be compared with one list, its length
// included.
QList<TrashedBody::Outcome> outcomesOf(const QList<TrashedBody>& bodies) {
    QList<TrashedBody::Outcome> outcomes;
    for (const TrashedBody& body : bodies)
        outcomes.append(body.outcome);
    return outcomes;
}

// The pointer leads into the listing's own list: it is good only while that listing lives
// unchanged. The first match wins, and nullptr means no entry has the id.
const TrashEntry* entryOfId(const TrashListing& listing, const QString& id) {
    for (const TrashEntry& entry : listing.entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}
} // namespace

using Outcome = TrashedBody::Outcome;

class TestTrash : public QObject {
    Q_OBJECT

private slots:
    void deletedNoteComesBackWithItsBody();
    void restoreNeverReplacesANote();
    void restoreThatCannotBeListedPutsTheBodyBack();
    // Qt Test pairs the two by name: it runs the _data slot to fill the table, then the test slot
    // once for each row. Renaming one without the other breaks the pair.
    void bodiesThatCannotGoStay_data();
    void bodiesThatCannotGoStay();
    void failingWriteLeavesEveryBodyInItsGroup_data();
    void failingWriteLeavesEveryBodyInItsGroup();
    void fullDiskLeavesEveryBodyInItsGroup();
    void damagedAndForeignFilesAreNamedNotTouched();
    void conflictCopiesAreEntries_data();
    void conflictCopiesAreEntries();
    void trashThatIsALinkIsNeverUsed();
    void emptyingRemovesOnlyTheChosenEntries();
    void expiryRemovesOnlyOldWholeEntries_data();
    void expiryRemovesOnlyOldWholeEntries();
    void hundredThousandEntriesAreListed();
};

// The body moves by a rename (the same file, no byte copied), its record keeps the title with
// its colons, and a restore under a new id gives back the very body.
void TestTrash::deletedNoteComesBackWithItsBody() {
    TestFolder folder;
    writeStore(folder);
    // Taken before the delete, because the path is gone afterwards. The file number is compared in
    // the trash and again after the restore; a copy would have a new one.
    const FileStamp before = fileStamp(folder.path("Notes/Default/2"));
    const QList<TrashedBody> trashed =
        TrashNotes("Default", {{"2", "b: with a colon"}, {"3", "c"}}, kNow);
    // The outcomes come back in the order in which the notes were given.
    QCOMPARE(outcomesOf(trashed), (QList<Outcome>{Outcome::Trashed, Outcome::Trashed}));
    QVERIFY(!folder.exists("Notes/Default/2"));
    QVERIFY(!folder.exists("Notes/Default/3"));

    const TrashListing listing = ListTrash();
    QCOMPARE(listing.entries.size(), 2);
    QVERIFY(listing.foreign.isEmpty());
    const TrashEntry* entry = entryOfId(listing, "2");
    QVERIFY(entry);
    QCOMPARE(entry->group, QString("Default"));
    QCOMPARE(entry->title, QString("b: with a colon"));
    QCOMPARE(entry->deleted, kNow);
    QVERIFY(entry->fault.isEmpty());
    QCOMPARE(fileStamp(entry->bodyPath).fileNumber, before.fileNumber);

    // The callback is where a caller would list the restored note. This one only records that it
    // ran.
    bool listed = false;
    const QString body = RestoreFromTrash(*entry, "Default", "4", [&] { listed = true; });
    QVERIFY(listed);
    QCOMPARE(body, folder.path("Notes/Default/4"));
    QCOMPARE(folder.read("Notes/Default/4"), kMark + "b");
    QCOMPARE(fileStamp(body).fileNumber, before.fileNumber);
    QCOMPARE(ListTrash().entries.size(), 1);
    // The two files are the body and record of note 3, so restoring note 2 took its record out of
    // the trash as well.
    QCOMPARE(trashFiles(folder).size(), 2);
}

void TestTrash::restoreNeverReplacesANote() {
    TestFolder folder;
    writeStore(folder);
    TrashNotes("Default", {{"3", "c"}}, kNow);
    // Puts a new note under the freed id, so that a restore to 3 would have to overwrite it.
    folder.write("Notes/Default/3", kMark + "a new note under the old id");
    // value(0) gives a default entry when the list is empty, where an index would be out of range.
    const TrashEntry entry = ListTrash().entries.value(0);
    QVERIFY_THROWS_EXCEPTION(Failure, RestoreFromTrash(entry, "Default", "3", {}));
    QCOMPARE(folder.read("Notes/Default/3"), kMark + "a new note under the old id");
    QCOMPARE(ListTrash().entries.size(), 1);
    // The refused restore left the entry usable: the same object now goes to a free id. It also
    // shows that a restore works without a listing callback.
    RestoreFromTrash(entry, "Default", "5", {});
    QCOMPARE(folder.read("Notes/Default/5"), kMark + "c");
}

void TestTrash::restoreThatCannotBeListedPutsTheBodyBack() {
    TestFolder folder;
    writeStore(folder);
    TrashNotes("Default", {{"1", "a"}}, kNow);
    const TrashEntry entry = ListTrash().entries.value(0);
    // The callback fails as an index write on a full disk would. Its Failure has to reach the
    // caller, and the checks below want the group without the body and the entry back under its
    // old name.
    QVERIFY_THROWS_EXCEPTION(Failure, RestoreFromTrash(entry, "Default", "4", [] {
                                 throw Failure("Cannot write file: No space left on device");
                             }));
    QVERIFY(!folder.exists("Notes/Default/4"));
    QCOMPARE(ListTrash().entries.size(), 1);
    QCOMPARE(folder.read("Notes/ trash/" + entry.name), kMark + "a");
}

void TestTrash::bodiesThatCannotGoStay_data() {
    QTest::addColumn<QString>("id");
    // The outcome is stored as an int, so the enum need not be known to Qt's meta type system. The
    // test casts it back.
    QTest::addColumn<int>("outcome");
    // writeStore makes bodies 1 to 3 only, so 7 names no file.
    QTest::newRow("no body") << "7" << int(Outcome::Missing);
    QTest::newRow("a folder in a body's place") << "8" << int(Outcome::Stayed);
    // Joined to the group's path, this id would climb out of the group's folder, so it must be
    // refused as an id.
    QTest::newRow("an id that is no number") << "../1" << int(Outcome::Stayed);
}

// A note whose body cannot go is told apart, leaves nothing in the trash, and holds up none of
// the others.
void TestTrash::bodiesThatCannotGoStay() {
    QFETCH(QString, id);
    QFETCH(int, outcome);
    TestFolder folder;
    writeStore(folder);
    // Made in all rows, though only the row with id 8 asks for it. The last check wants it still
    // there in the others too.
    QDir().mkpath(folder.path("Notes/Default/8"));
    // Note 1 is an ordinary note in the same call: it has to reach the trash whatever becomes of
    // the other.
    const QList<TrashedBody> trashed = TrashNotes("Default", {{"1", "a"}, {id, "x"}}, kNow);
    QCOMPARE(outcomesOf(trashed), (QList<Outcome>{Outcome::Trashed, Outcome(outcome)}));
    // A missing body carries no reason, while a body that stayed must say why.
    QCOMPARE(trashed[1].reason.isEmpty(), outcome == int(Outcome::Missing));
    // Body and record of note 1. A third file would be a record left behind for the note that did
    // not go.
    QCOMPARE(trashFiles(folder).size(), 2);
    QVERIFY(folder.exists("Notes/Default/8"));
}

void TestTrash::failingWriteLeavesEveryBodyInItsGroup_data() {
    // The paths to make immutable. One path means the trash folder and two mean the bodies, and
    // the Windows branch of the test tells the rows apart by that count.
    QTest::addColumn<QStringList>("held");
    QTest::newRow("no record can be written") << QStringList{"Notes/ trash"};
    QTest::newRow("no body can leave its group")
        << QStringList{"Notes/Default/1", "Notes/Default/2"};
}

// Made immutable, the trash takes no record or the bodies do not move: every note stays, with
// its reason, and the trash keeps nothing of it.
void TestTrash::failingWriteLeavesEveryBodyInItsGroup() {
    QFETCH(QStringList, held);
#ifdef Q_OS_WIN
    if (held.size() == 1)
        QSKIP("a handle held on a folder lets files be made inside it");
#endif
    TestFolder folder;
    writeStore(folder);
    // The folder has to exist before it can be made immutable. In the other row it gives the
    // records a place, so only the move of the bodies fails.
    QDir().mkpath(folder.path("Notes/ trash"));
    QStringList paths;
    for (const QString& path : held)
        paths.append(folder.path(path));
    // A named variable, so it lives until the function returns. A temporary would be destroyed at
    // the end of this statement, before TrashNotes runs.
    const Immutable immutable(paths);
    if (!immutable.ok())
        QSKIP("chattr +i needs root and a file system that has the flag");
    const QList<TrashedBody> trashed = TrashNotes("Default", {{"1", "a"}, {"2", "b"}}, kNow);
    QCOMPARE(outcomesOf(trashed), (QList<Outcome>{Outcome::Stayed, Outcome::Stayed}));
    QVERIFY2(trashed[0].reason.contains(folder.path("Notes")), qPrintable(trashed[0].reason));
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "a");
    QCOMPARE(folder.read("Notes/Default/2"), kMark + "b");
    // Matters most when the bodies are held: a record can be written then, and it must be gone
    // again once its body has not followed.
    QCOMPARE(trashFiles(folder), QStringList());
}

void TestTrash::fullDiskLeavesEveryBodyInItsGroup() {
#ifdef Q_OS_WIN
    QSKIP("a small tmpfs is Linux's");
#else
    TestFolder folder;
    const QString disk = folder.path("disk");
    QDir().mkpath(disk);
    // The user is checked first, so mount is not even started without root. The 64 KB limit makes
    // the disk quick to fill.
    if (geteuid() != 0 ||
        QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", disk}) != 0)
        QSKIP("a small tmpfs cannot be mounted here");
    // Points the store at the small disk. The paths under disk/Notes below lead to the same place
    // through the test folder.
    setNotesPrefix(disk + "/Notes/");
    folder.write("disk/Notes/Index.txt", "Default\r\n");
    folder.write("disk/Notes/Default/1", kMark + "a");
    // Made while there is still room, so that the full disk is met when the entry is written and
    // not when the trash folder is made.
    QDir().mkpath(disk + "/Notes/ trash");
    QFile filler(disk + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly));
    // QFile buffers, so a write may succeed and the flush be the first to fail; either one ends
    // the loop. With 4096 bytes a turn, 64 KB is filled in at most 16 turns.
    while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
    }
    filler.close();
    const QList<TrashedBody> trashed = TrashNotes("Default", {{"1", "a"}}, kNow);
    // Unmounted before the checks, because a failing QCOMPARE returns at once and would leave the
    // disk mounted. The checks need only the result in memory.
    QProcess::execute("umount", {"--lazy", disk});
    QCOMPARE(outcomesOf(trashed), QList<Outcome>{Outcome::Stayed});
    QVERIFY2(trashed[0].reason.contains("No space left on device"), qPrintable(trashed[0].reason));
#endif
}

// Damaged records, a body without record, files of other programs and a folder are listed or
// named, never block the listing, and emptying the trash leaves what is not the program's.
void TestTrash::damagedAndForeignFilesAreNamedNotTouched() {
    TestFolder folder;
    writeStore(folder);
    writeEntry(folder, "20261101-100000-00000000000000a1", recordOf("1", "whole"));
    // A proper first line and an id, but no deletion time, group or title: the entry is listed
    // with a fault.
    writeEntry(folder, "20261101-100000-00000000000000a2", "Quillory trash 1\r\nid=2\r\n");
    writeEntry(folder, "20261101-100000-00000000000000a3", "\xFF\xFE garbage");
    folder.write("Notes/ trash/20261101-100000-00000000000000a4", kMark + "no record");
    folder.write("Notes/ trash/notes.docx", "another program's file");
    // No entry a5 stands beside this file, and it is expected among the foreign ones. The test of
    // conflict copies shows names of this kind next to the entry they copy.
    folder.write("Notes/ trash/20261101-100000-00000000000000a5.sync-conflict-x.txt", "x");
    QDir().mkpath(folder.path("Notes/ trash/a folder"));
    // A record whose body is gone is neither an entry nor foreign. By its date it would come first
    // if it were listed. Emptying still removes it, as the last check of the test shows.
    writeEntry(folder, "20270101-100000-00000000000000a6", recordOf("6", "restored elsewhere"),
               false);

    const TrashListing listing = ListTrash();
    QCOMPARE(listing.entries.size(), 4);
    // Whole entries give their title and faulty ones their name, so one list checks order, faults
    // and titles together. The order runs down the names, from a4 to a1.
    QStringList faults;
    for (const TrashEntry& entry : listing.entries)
        faults.append(entry.fault.isEmpty() ? entry.title : entry.name);
    QCOMPARE(faults,
             (QStringList{"20261101-100000-00000000000000a4", "20261101-100000-00000000000000a3",
                          "20261101-100000-00000000000000a2", "whole"}));
    QCOMPARE(listing.foreign, (QStringList{"20261101-100000-00000000000000a5.sync-conflict-x.txt",
                                           "a folder", "notes.docx"}));

    // Listed by names first and read row by row, the trash tells the same.
    TrashListing byNames = ListTrashNames();
    TrashRecordReader records;
    QStringList read;
    // By reference, since read fills in the entry itself. On a copy the list would keep entries
    // that have only their names.
    for (TrashEntry& entry : byNames.entries) {
        records.read(entry);
        read.append(entry.fault.isEmpty() ? entry.title : entry.name);
    }
    QCOMPARE(read, faults);
    QCOMPARE(byNames.foreign, listing.foreign);

    // An empty result means nothing to report. Entries with damaged or absent records are removed
    // too, so only the foreign names remain.
    QCOMPARE(EmptyTrash(), QStringList());
    QCOMPARE(trashFiles(folder), listing.foreign);
}

// Copies a sync engine makes of an entry's body or record are entries of their own, titled by
// their own record or else by the one they copy: no other computer's text is passed over as a
// foreign file, and restoring or emptying a copy leaves the entry it copies whole.
void TestTrash::conflictCopiesAreEntries_data() {
    QTest::addColumn<QString>("copy");
    QTest::addColumn<bool>("withBody");
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<QStringList>("titles");
    const QString entry = "20261101-100000-00000000000000a1";
    const QString syncthing = entry + ".sync-conflict-20261102-090000-ABCDEFG";
    // The copy is expected before the entry it copies. With its own record it is titled "other";
    // the next row has no such record, so both titles are "a".
    QTest::newRow("body and record") << syncthing << true << true << QStringList{"other", "a"};
    QTest::newRow("body alone") << syncthing << true << false << QStringList{"a", "a"};
    // A copied record without a copied body makes no entry of its own, and is not reported as
    // foreign either.
    QTest::newRow("record alone") << syncthing << false << true << QStringList{"a"};
    QTest::newRow("another engine's body alone")
        << entry + " (conflicted copy 2026-11-02 090000)" << true << false << QStringList{"a", "a"};
    QTest::newRow("another engine's body and record")
        << entry + " (Anna's conflicted copy 2026-11-02)" << true << true
        << QStringList{"other", "a"};
}

void TestTrash::conflictCopiesAreEntries() {
    QFETCH(QString, copy);
    QFETCH(bool, withBody);
    QFETCH(bool, withRecord);
    QFETCH(QStringList, titles);
    TestFolder folder;
    writeStore(folder);
    const QString original = "20261101-100000-00000000000000a1";
    writeEntry(folder, original, recordOf("1", "a"));
    if (withRecord)
        folder.write("Notes/ trash/" + copy + ".txt", recordOf("1", "other"));
    if (withBody)
        folder.write("Notes/ trash/" + copy, kMark + "other text");

    // Both listings are taken before anything changes, so the loop can hold them to the same
    // expectations.
    const TrashListing listing = ListTrash();
    const TrashListing byNames = ListTrashNames();
    TrashRecordReader records;
    for (const TrashListing* read :
         std::initializer_list<const TrashListing*>{&listing, &byNames}) {
        QStringList listed;
        // Copied, because the listings are const and read changes the entry. Entries from
        // ListTrash have been read already, and reading them again must give the same.
        for (TrashEntry entry : read->entries) {
            records.read(entry);
            QVERIFY2(entry.fault.isEmpty(), qPrintable(entry.fault));
            QCOMPARE(entry.copyOf, entry.name == copy ? original : QString());
            listed.append(entry.title);
        }
        QCOMPARE(listed, titles);
        QVERIFY(read->foreign.isEmpty());
    }
    // Only a copy with a body is an entry, and then it is the front one. In the row without one,
    // front would be the original.
    if (withBody) {
        RestoreFromTrash(listing.entries.front(), "Default", "4", {});
        QCOMPARE(folder.read("Notes/Default/4"), kMark + "other text");
        const TrashListing left = ListTrash();
        QCOMPARE(left.entries.size(), 1);
        QCOMPARE(left.entries.front().title, QString("a"));
        QCOMPARE(folder.read("Notes/ trash/" + left.entries.front().name), kMark + "kept");
    }
    // With a record alone this also checks that the copied record is removed, although it was
    // never listed.
    QCOMPARE(EmptyTrash(), QStringList());
    QCOMPARE(trashFiles(folder), QStringList());
}

// A trash folder that links elsewhere takes no body and gives up nothing of what it points to.
void TestTrash::trashThatIsALinkIsNeverUsed() {
    TestFolder folder;
    writeStore(folder);
    // A whole entry behind the link. If the link were followed, it would be listed, emptied or
    // expired.
    folder.write("elsewhere/20261101-100000-00000000000000a1.txt", recordOf("1", "outside"));
    folder.write("elsewhere/20261101-100000-00000000000000a1", kMark + "outside");
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shortcut file on Windows, which the file system does not follow");
#endif
    if (!QFile::link(folder.path("elsewhere"), folder.path("Notes/ trash")))
        QSKIP("no symbolic links here");
    try {
        // The call as a whole must throw here, unlike a single body that cannot go, which is told
        // in its outcome.
        TrashNotes("Default", {{"1", "a"}}, kNow);
        QFAIL("a body went into a trash that is a link");
    } catch (const Failure& failure) {
        QVERIFY2(failure.text().contains(folder.path("Notes/ trash")), qPrintable(failure.text()));
    }
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "a");
    QVERIFY(ListTrash().entries.isEmpty());
    QCOMPARE(EmptyTrash().size(), 1);
    // A year after kNow the entry outside is far older than the 31 days that suffice below, so
    // only the link keeps it from expiring. One message comes back, as from emptying.
    QCOMPARE(ExpireTrash(kNow.addYears(1)).size(), 1);
    QCOMPARE(QDir(folder.path("elsewhere")).entryList(QDir::Files).size(), 2);
}

void TestTrash::emptyingRemovesOnlyTheChosenEntries() {
    TestFolder folder;
    writeStore(folder);
    TrashNotes("Default", {{"1", "a"}, {"2", "b"}, {"3", "c"}}, kNow);
    const TrashListing listing = ListTrash();
    // Given entries, only those go; without an argument the whole trash is emptied.
    QCOMPARE(EmptyTrash({*entryOfId(listing, "1"), *entryOfId(listing, "3")}), QStringList());
    const TrashListing left = ListTrash();
    QCOMPARE(left.entries.size(), 1);
    QCOMPARE(left.entries[0].id, QString("2"));
    QCOMPARE(trashFiles(folder).size(), 2);
}

void TestTrash::expiryRemovesOnlyOldWholeEntries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("withBody");
    QTest::addColumn<bool>("expires");
    // Dated 2026-11-01, 62 days before kNow. The row named 29 days old must stay all the same, so
    // the age comes from the file name: 4 December to 2 January is 29 days.
    const QByteArray whole = recordOf("1", "a");
    QTest::newRow("29 days old") << "20261204-120805-0000000000000001" << whole << true << false;
    QTest::newRow("31 days old") << "20261202-120805-0000000000000001" << whole << true << true;
    QTest::newRow("old, its body restored elsewhere")
        << "20261202-120805-0000000000000001" << whole << false << true;
    // Old enough, but a body whose record cannot be read is kept.
    QTest::newRow("old, damaged record")
        << "20261202-120805-0000000000000001" << QByteArray("damaged") << true << false;
    // A null record and no body: writeEntry writes nothing, and the cut-off file made in the test
    // is all there is.
    QTest::newRow("old, only its record's write cut short")
        << "20261202-120805-0000000000000001" << QByteArray() << false << true;
}

void TestTrash::expiryRemovesOnlyOldWholeEntries() {
    QFETCH(QString, name);
    QFETCH(QByteArray, record);
    QFETCH(bool, withBody);
    QFETCH(bool, expires);
    TestFolder folder;
    writeStore(folder);
    writeEntry(folder, name, record, withBody);
    // What a write of a record that a kill cut short leaves goes with its entry.
    folder.write("Notes/ trash/" + name + ".txt.Ab12Cd", "Quillory tr");
    // Keeping an entry is not reported either, so the list is empty in all rows.
    QCOMPARE(ExpireTrash(kNow), QStringList());
    // Where the entry expires, the cut-off file must be gone as well, or the folder would not be
    // empty.
    QCOMPARE(trashFiles(folder).isEmpty(), expires);
}

// Measured, not asserted: the figure is the bench's to hold.
void TestTrash::hundredThousandEntriesAreListed() {
    TestFolder folder;
    writeStore(folder);
#ifdef Q_OS_WIN
    // A small file takes milliseconds to write there, not microseconds: the count is kept small.
    constexpr int kEntries = 2000;
#else
    constexpr int kEntries = 100000;
#endif
    // The number is written as 16 hex digits, padded with zeros, so names sort as numbers do: 255
    // ends in 00ff. The date is the same for all, which leaves this part to decide the order.
    for (int i = 0; i < kEntries; ++i) {
        const QString name =
            QString("20261201-100000-%1").arg(QString::number(i, 16), 16, QLatin1Char('0'));
        writeEntry(folder, name,
                   recordOf(QString::number(i + 1), "title of note " + QString::number(i)));
    }
    QElapsedTimer timer;
    timer.start();
    const TrashListing listing = ListTrash();
    qInfo("%d trash entries listed with their records in %lld ms", int(listing.entries.size()),
          timer.elapsed());
    QCOMPARE(listing.entries.size(), kEntries);
    // Highest name first: the last one written, i = kEntries - 1, has the id kEntries.
    QCOMPARE(listing.entries.front().id, QString::number(kEntries));

    // As a window shows them: the names, then the records of a screenful of rows.
    timer.restart();
    TrashListing shown = ListTrashNames();
    TrashRecordReader records;
    // Both values of kEntries are above 50, so these rows exist.
    for (qsizetype row = 0; row < 50; ++row)
        records.read(shown.entries[row]);
    qInfo("%d trash entries listed by name, 50 rows read, in %lld ms", int(shown.entries.size()),
          timer.elapsed());
    QCOMPARE(shown.entries.size(), kEntries);
    // The id is looked at after row 0 was read, as a listing by names leaves the records to the
    // reader.
    QCOMPARE(shown.entries.front().id, QString::number(kEntries));
}

// Runs without a GUI application, so no display is needed. The moc file is included because the
// class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestTrash)
#include "tst_trash.moc"
