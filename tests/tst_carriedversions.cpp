// A note's earlier versions go where the note goes: into the trash and back, to another group.
#include "cutshortrecord.h"
#include "immutable.h"
#include "platform/failure.h"
#include "quietprogress.h"
#include "store/deletenotes.h"
#include "store/emptytrash.h"
#include "store/groupcommands.h"
#include "store/indexfiles.h"
#include "store/keptfiles.h"
#include "store/movenotes.h"
#include "store/notebodies.h"
#include "store/restorenotes.h"
#include "store/trash.h"
#include "store/versions.h"
#include "testfolder.h"

#include <QtTest>

#include <optional>

namespace {
const QByteArray kMark("\xEF\xBB\xBF");

// The groups Default and Work; Default holds 1:plan and 2:budget, whose texts were saved twice
// (their earlier versions "<title> one", "<title> two"), Work holds 1:minutes. Default is loaded
// as the window loads it.
void loadStore(const TestFolder& folder) {
    folder.write("Notes/Index.txt", "Default\r\nWork\r\n");
    folder.write("Notes/Default/Index.txt", "1:plan\r\n2:budget\r\n");
    folder.write("Notes/Work/Index.txt", "1:minutes\r\n");
    folder.write("Notes/Work/1", kMark + "minutes");
    QDateTime saved(QDate(2027, 1, 2), QTime(9, 0), Qt::UTC);
    for (const QString& id : {QStringLiteral("1"), QStringLiteral("2")}) {
        const QString title = id == "1" ? "plan" : "budget";
        SaveNoteBody("Default", id, title + " one");
        for (const QString& text : {title + " two", title + " three"}) {
            SaveKeepingVersion(
                "Default", id, title, [&] { SaveNoteBody("Default", id, text); }, saved);
            saved = saved.addSecs(60);
        }
    }
    Groups = ReadGroupsIndex(&GroupsStamp);
    ActiveGroup = 0;
    Notes = ReadNotesIndex("Default", &NotesStamp);
    ShownNotes = Notes;
}

// What the note's History lists, newest first.
QStringList historyOf(const QString& group, const QString& id) {
    QStringList texts;
    for (const NoteVersion& version : ListVersions(group, id))
        texts.append(ReadVersion(version));
    return texts;
}

QStringList trashNames(const TestFolder& folder) {
    return QDir(folder.path("Notes/ trash"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QString carriedFolder(const TestFolder& folder) {
    const QStringList carried =
        QDir(folder.path("Notes/ trash")).entryList({"*.versions"}, QDir::Dirs);
    return carried.size() == 1 ? folder.path("Notes/ trash/" + carried[0]) : QString();
}

RestoreOutcome restoreAll() {
    Quiet quiet;
    return restoreNotes(ListTrash().entries, "Default", quiet);
}

// The display number of the note of id in Default as loaded.
int numberOf(const QString& id) {
    for (int position = 0; position < Notes.size(); ++position) {
        if (Notes.id(position) == id)
            return position + 1;
    }
    return -1;
}

RemovalOutcome deleteNote(const QString& id) {
    Quiet quiet;
    return deleteNotes("Default", {numberOf(id)}, quiet);
}
} // namespace

class TestCarriedVersions : public QObject {
    Q_OBJECT

private slots:
    void deleteAndRestoreKeepTheHistory_data();
    void deleteAndRestoreKeepTheHistory();
    void moveTakesTheHistoryToTheNewId();
    void removedGroupsNotesComeBackWithTheirHistories();
    void removedGroupsNoteGoesWithoutVersionsThatCannotMove();
    void killBetweenTheStepsLosesNothing_data();
    void killBetweenTheStepsLosesNothing();
    void versionsThatCannotMoveKeepTheNote_data();
    void versionsThatCannotMoveKeepTheNote();
    void whatIsNoVersionsFolderStaysWhereItIs();
    void emptyingAndExpiryTakeTheCarriedVersions();
};

// Restored under its own id, or under a new one when a note took the id meanwhile (whose own
// versions stay its own), the note's History lists what it listed before the delete.
void TestCarriedVersions::deleteAndRestoreKeepTheHistory_data() {
    QTest::addColumn<bool>("idTaken");
    QTest::newRow("its own id") << false;
    QTest::newRow("a new id") << true;
}

void TestCarriedVersions::deleteAndRestoreKeepTheHistory() {
    QFETCH(bool, idTaken);
    TestFolder folder;
    loadStore(folder);
    const QStringList history{"plan two", "plan one"};
    QCOMPARE(historyOf("Default", "1"), history);
    QCOMPARE(deleteNote("1").done, 1);
    QVERIFY(!folder.exists("Notes/ versions/Default/1"));
    QVERIFY(historyOf("Default", "1").isEmpty());
    QVERIFY(!carriedFolder(folder).isEmpty());
    QVERIFY(ListTrash().foreign.isEmpty());
    if (idTaken) {
        // Another computer's note under the id, with a text saved over once.
        folder.write("Notes/Default/Index.txt", "2:budget\r\n1:other\r\n");
        SaveNoteBody("Default", "1", "other one");
        SaveKeepingVersion("Default", "1", "other", [] { SaveNoteBody("Default", "1", "other"); });
    }
    const RestoreOutcome outcome = restoreAll();
    QVERIFY2(outcome.stayed.isEmpty(), qPrintable(outcome.stayed.join('\n')));
    QCOMPARE(outcome.restored.size(), 1);
    const QString id = outcome.restored[0].id;
    QCOMPARE(id, QString(idTaken ? "3" : "1"));
    QCOMPARE(historyOf("Default", id), history);
    QCOMPARE(LoadNoteBody("Default", id), QString("plan three"));
    if (idTaken)
        QCOMPARE(historyOf("Default", "1"), QStringList{"other one"});
    QVERIFY(carriedFolder(folder).isEmpty());
    QVERIFY(trashNames(folder).isEmpty());
}

// The versions follow the note to its new id in the target; nothing is left under the old one,
// and versions an earlier note left under the new id are set aside, not taken for its own.
void TestCarriedVersions::moveTakesTheHistoryToTheNewId() {
    TestFolder folder;
    loadStore(folder);
    folder.write("Notes/ versions/Work/2/20261201-100000-00000000000000b1", kMark + "earlier");
    Quiet quiet;
    const MoveOutcome outcome = moveNotes("Default", "Work", {numberOf("1")}, quiet);
    QVERIFY(outcome.notes.left.isEmpty());
    QCOMPARE(folder.read("Notes/Work/Index.txt"), QByteArray("1:minutes\r\n2:plan\r\n"));
    QCOMPARE(historyOf("Work", "2"), (QStringList{"plan two", "plan one"}));
    QVERIFY(!folder.exists("Notes/ versions/Default/1"));
    QCOMPARE(historyOf("Default", "2"), (QStringList{"budget two", "budget one"}));
    const QStringList work =
        QDir(folder.path("Notes/ versions/Work")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(work.size(), 2);
    QVERIFY(work.contains("2"));
}

// -Group sends each note's history into the trash with its body; restored, each note lists it
// again, in the group made again.
void TestCarriedVersions::removedGroupsNotesComeBackWithTheirHistories() {
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    removeGroup("Default", quiet);
    QVERIFY(!folder.exists("Notes/Default"));
    QVERIFY(!folder.exists("Notes/ versions/Default/1"));
    QVERIFY(!folder.exists("Notes/ versions/Default/2"));
    QVERIFY(ListTrash().foreign.isEmpty());
    const RestoreOutcome outcome = restoreAll();
    QVERIFY2(outcome.stayed.isEmpty(), qPrintable(outcome.stayed.join('\n')));
    QCOMPARE(outcome.restored.size(), 2);
    QCOMPARE(historyOf("Default", "1"), (QStringList{"plan two", "plan one"}));
    QCOMPARE(historyOf("Default", "2"), (QStringList{"budget two", "budget one"}));
}

// A removed group's note cannot stay in its group: it goes into the trash all the same, its
// versions stay under its id, and a restore under that id finds them there.
void TestCarriedVersions::removedGroupsNoteGoesWithoutVersionsThatCannotMove() {
    TestFolder folder;
    loadStore(folder);
    const Immutable immutable({folder.path("Notes/ versions/Default/1")});
    if (!immutable.ok())
        QSKIP("chattr +i needs root and a file system that has it");
    Quiet quiet;
    removeGroup("Default", quiet);
    QVERIFY(!folder.exists("Notes/Default"));
    QCOMPARE(ListTrash().entries.size(), 2);
    const RestoreOutcome outcome = restoreAll();
    QVERIFY2(outcome.stayed.isEmpty(), qPrintable(outcome.stayed.join('\n')));
    QStringList rows = QString(folder.read("Notes/Default/Index.txt")).split("\r\n");
    rows.sort();
    QCOMPARE(rows, (QStringList{"", "1:plan", "2:budget"}));
    QCOMPARE(historyOf("Default", "1"), (QStringList{"plan two", "plan one"}));
    QCOMPARE(historyOf("Default", "2"), (QStringList{"budget two", "budget one"}));
}

// A kill between a step of the note and the step of its versions, in either order, leaves
// both where the next start and a restore find them: the History comes back whole.
void TestCarriedVersions::killBetweenTheStepsLosesNothing_data() {
    QTest::addColumn<QString>("cut");
    QTest::newRow("delete: versions in the trash, the body not yet") << "delete after versions";
    QTest::newRow("delete: neither moved yet") << "delete before versions";
    QTest::newRow("restore: versions out, the body still in the trash") << "restore";
}

void TestCarriedVersions::killBetweenTheStepsLosesNothing() {
    QFETCH(QString, cut);
    TestFolder folder;
    loadStore(folder);
    QCOMPARE(deleteNote("1").done, 1);
    const QString carried = carriedFolder(folder);
    const TrashEntry trashed = ListTrash().entries.constFirst();
    const QString entry = trashed.bodyPath;
    const QString versions = folder.path("Notes/ versions/Default/1");
    if (cut == "restore") {
        QVERIFY(QDir().rename(carried, versions));
    } else {
        // Put back what the steps after the kill did: the body, and the versions too when the
        // kill came before them; the index let go of the note before the kill.
        QVERIFY(QDir().rename(entry, folder.path("Notes/Default/1")));
        if (cut == "delete before versions")
            QVERIFY(QDir().rename(carried, versions));
        writeCutShortRecord(folder, " trashing", {"", trashed.name});
        QCOMPARE(SettleCutShortDeletes(), QStringList());
        QVERIFY(!folder.exists("Notes/Default/1"));
    }
    const RestoreOutcome outcome = restoreAll();
    QVERIFY2(outcome.stayed.isEmpty(), qPrintable(outcome.stayed.join('\n')));
    QCOMPARE(outcome.restored.size(), 1);
    QCOMPARE(outcome.restored[0].id, QString("1"));
    QCOMPARE(historyOf("Default", "1"), (QStringList{"plan two", "plan one"}));
    QVERIFY(trashNames(folder).isEmpty());
}

// Versions that will not move (their folder immutable, a file where they would go) keep their
// note where it is, as a body that will not move does: the delete, the move or the restore of
// the others goes on, the note stays with its versions, and the reason names the folder, once a
// note.
void TestCarriedVersions::versionsThatCannotMoveKeepTheNote_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("immutable");
    QTest::newRow("delete, the versions immutable") << "delete" << true;
    QTest::newRow("move, the versions immutable") << "move" << true;
    QTest::newRow("move, a file where the target's versions go") << "move" << false;
    QTest::newRow("restore, the versions immutable") << "restore" << true;
}

void TestCarriedVersions::versionsThatCannotMoveKeepTheNote() {
    QFETCH(QString, command);
    QFETCH(bool, immutable);
#ifdef Q_OS_WIN
    if (immutable)
        QSKIP("a folder held open on Windows still moves");
#endif
    TestFolder folder;
    loadStore(folder);
    QString held = folder.path("Notes/ versions/Default/1");
    if (command == "restore") {
        QCOMPARE(deleteNote("1").done, 1);
        held = carriedFolder(folder);
    } else if (!immutable) {
        held = folder.path("Notes/ versions/Work");
        folder.write("Notes/ versions/Work", "a file where a folder goes");
    }
    std::optional<Immutable> frozen;
    if (immutable) {
        frozen.emplace(QStringList{held});
        if (!frozen->ok())
            QSKIP("chattr +i needs root and a file system that has it");
    }
    QStringList reasons;
    Quiet quiet;
    if (command == "delete") {
        const RemovalOutcome outcome =
            deleteNotes("Default", {numberOf("1"), numberOf("2")}, quiet);
        QCOMPARE(outcome.done, 1);
        for (const RemovalOutcome::Left& left : outcome.left)
            reasons.append(left.reason);
        QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:plan\r\n"));
        QCOMPARE(ListTrash().entries.size(), 1);
    } else if (command == "move") {
        const MoveOutcome outcome =
            moveNotes("Default", "Work", {numberOf("1"), numberOf("2")}, quiet);
        for (const RemovalOutcome::Left& left : outcome.notes.left)
            reasons.append(left.reason);
        QVERIFY(!outcome.copiesStillListed);
        if (immutable) {
            QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:plan\r\n"));
            QCOMPARE(folder.read("Notes/Work/Index.txt"), QByteArray("1:minutes\r\n3:budget\r\n"));
            QCOMPARE(historyOf("Work", "3"), (QStringList{"budget two", "budget one"}));
        } else {
            QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:plan\r\n2:budget\r\n"));
            QCOMPARE(folder.read("Notes/Work/Index.txt"), QByteArray("1:minutes\r\n"));
        }
    } else {
        reasons = restoreAll().stayed;
        QCOMPARE(ListTrash().entries.size(), 1);
        QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("2:budget\r\n"));
    }
    frozen.reset();
    QCOMPARE(reasons.size(), immutable ? 1 : 2);
    for (const QString& reason : std::as_const(reasons))
        QVERIFY2(reason.contains(held), qPrintable(reason));
    if (command != "restore") {
        QCOMPARE(LoadNoteBody("Default", "1"), QString("plan three"));
        QCOMPARE(historyOf("Default", "1"), (QStringList{"plan two", "plan one"}));
    }
}

// A file, or a link, where a note's versions folder would be is none of the program's: the
// note goes into the trash, and that stays where it is.
void TestCarriedVersions::whatIsNoVersionsFolderStaysWhereItIs() {
    TestFolder folder;
    loadStore(folder);
    const QString outside = folder.path("outside");
    QDir().mkpath(outside);
    QVERIFY(QDir().rename(folder.path("Notes/ versions/Default/2"), outside + "/2"));
    folder.write("Notes/ versions/Default/2", "a file of another program's");
    QVERIFY(QDir().rename(folder.path("Notes/ versions/Default/1"), outside + "/1"));
#ifndef Q_OS_WIN
    QVERIFY(QFile::link(outside + "/1", folder.path("Notes/ versions/Default/1")));
#endif
    Quiet quiet;
    QCOMPARE(deleteNotes("Default", {1, 2}, quiet).done, 2);
    QCOMPARE(folder.read("Notes/ versions/Default/2"), QByteArray("a file of another program's"));
    QVERIFY(carriedFolder(folder).isEmpty());
    QCOMPARE(ListTrash().entries.size(), 2);
#ifndef Q_OS_WIN
    QVERIFY(QFileInfo(folder.path("Notes/ versions/Default/1")).isSymLink());
#endif
    QCOMPARE(QDir(outside + "/1").entryList(QDir::Files).size(), 4);
}

// Emptying an entry or its expiry takes its carried versions; a file that is no version's
// keeps the folder, and the record with it, so that the entry is tried again.
void TestCarriedVersions::emptyingAndExpiryTakeTheCarriedVersions() {
    TestFolder folder;
    loadStore(folder);
    Quiet quiet;
    QCOMPARE(deleteNotes("Default", {1, 2}, quiet).done, 2);
    const TrashListing listing = ListTrash();
    QCOMPARE(listing.entries.size(), 2);
    QCOMPARE(removeFromTrash({listing.entries[0]}, quiet), QStringList());
    QCOMPARE(trashNames(folder).size(), 3);
    const QString carried = carriedFolder(folder);
    QFile mine(carried + "/notes.odt");
    QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("mine") == 4);
    mine.close();
    const QStringList reasons = ExpireTrash(QDateTime::currentDateTimeUtc().addDays(31));
    QCOMPARE(reasons.size(), 1);
    QVERIFY2(reasons[0].contains(carried), qPrintable(reasons[0]));
    QCOMPARE(QDir(carried).entryList(QDir::Files), QStringList{"notes.odt"});
    QCOMPARE(trashNames(folder).size(), 2);
    QFile::remove(carried + "/notes.odt");
    QCOMPARE(ExpireTrash(QDateTime::currentDateTimeUtc().addDays(31)), QStringList());
    QVERIFY(trashNames(folder).isEmpty());
}

QTEST_GUILESS_MAIN(TestCarriedVersions)
#include "tst_carriedversions.moc"
