// What a kill leaves behind, settled by the next start: only this computer's work, only work
// that no running program holds, and never a file the program did not write.
#include "cutshortrecord.h"
#include "store/bodiesthenindex.h"
#include "store/cutshortadds.h"
#include "store/groupfolders.h"
#include "store/indexfiles.h"
#include "store/owntemporaries.h"
#include "store/state.h"
#include "store/trash.h"
#include "testfolder.h"

#include <QProcess>
#include <QtTest>

namespace {
const QByteArray kMark("\xEF\xBB\xBF");
const QString kEntry("20270102-120805-00000000000000a2");

// Default lists notes 1 and 3; the body of 2 is in its folder, unlisted, and the trash holds
// the record of 2 without its body: a delete of 2 cut short after its index write, or, on the
// computer that deleted 2, a restore of 2 on another computer whose index has not arrived yet.
void writeUnlistedBodyWithItsRecord(const TestFolder& folder) {
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("Notes/Default/Index.txt", "1:a\r\n3:c\r\n");
    for (const char* id : {"1", "2", "3"})
        folder.write(QString("Notes/Default/") + id, kMark + id);
    folder.write("Notes/ trash/" + kEntry + ".txt",
                 "Quillory trash 1\r\ncomputer=laptop\r\ndeleted=2027-01-02T12:08:05.000Z\r\n"
                 "group=Default\r\nid=2\r\ntitle=b\r\n");
}

// Holds the lock of a file in another process, as a running program does, until it ends; or,
// when not held, has held it and ended, as a program killed while at work.
class LockHolder {
public:
    LockHolder(const QString& path, bool held) {
        m_process.start(LOCKHOLDER_PATH, {path});
        m_ready = m_process.waitForReadyRead(10000) && m_process.readLine() == "held\n";
        if (!held)
            end();
    }
    ~LockHolder() { end(); }
    // Whether the lock was taken.
    bool ready() const { return m_ready; }
    void end() {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    bool m_ready = false;
};
} // namespace

class TestLeftovers : public QObject {
    Q_OBJECT

private slots:
    void cutShortDeleteSettledOnlyWhenOwnAndLeft_data();
    void cutShortDeleteSettledOnlyWhenOwnAndLeft();
    void restoreOnAnotherComputerKeepsItsBody();
    void restoreCutShortGoesBackToTheTrash();
    void removalOfAnotherComputerStays();
    void removalLeavingOnlyItsIndexGoes();
    void cutShortAddIsSettled_data();
    void cutShortAddIsSettled();
    void finishedAddLeavesNoRecord();
    void recordCutShortBeforeItsName_data();
    void recordCutShortBeforeItsName();
    void ownTemporariesGo_data();
    void ownTemporariesGo();
    void ownTemporariesNeverLinksOrFolders();
};

void TestLeftovers::cutShortDeleteSettledOnlyWhenOwnAndLeft_data() {
    QTest::addColumn<QString>("computer");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("settled");
    QTest::newRow("this computer's, cut short") << thisComputer() << false << true;
    QTest::newRow("another computer's, in passage") << "desktop 4f2a" << false << false;
    QTest::newRow("this computer's, a running program's") << thisComputer() << true << false;
}

void TestLeftovers::cutShortDeleteSettledOnlyWhenOwnAndLeft() {
    QFETCH(QString, computer);
    QFETCH(bool, held);
    QFETCH(bool, settled);
    TestFolder folder;
    writeUnlistedBodyWithItsRecord(folder);
    const QString record = writeCutShortRecord(folder, " trashing", {"", kEntry}, computer);
    LockHolder holder(folder.path(record), held);
    QVERIFY(holder.ready());
    QCOMPARE(SettleCutShortDeletes(), QStringList());
    QCOMPARE(folder.exists("Notes/ trash/" + kEntry), settled);
    QCOMPARE(folder.exists("Notes/Default/2"), !settled);
    QCOMPARE(folder.exists(record), !settled);
    // What is not settled now is settled once the program holding it has ended.
    holder.end();
    SettleCutShortDeletes();
    QCOMPARE(folder.exists("Notes/ trash/" + kEntry), computer == thisComputer());
}

// The restored body arrives before the index that lists it and before the record's removal:
// with no record of this computer's delete at work, the start leaves the body where it is, and
// once the rest arrives the note is whole.
void TestLeftovers::restoreOnAnotherComputerKeepsItsBody() {
    TestFolder folder;
    writeUnlistedBodyWithItsRecord(folder);
    QCOMPARE(SettleCutShortDeletes(), QStringList());
    QCOMPARE(folder.read("Notes/Default/2"), kMark + "2");
    QVERIFY(!folder.exists("Notes/ trash/" + kEntry));

    folder.write("Notes/Default/Index.txt", "1:a\r\n2:b\r\n3:c\r\n");
    QVERIFY(QFile::remove(folder.path("Notes/ trash/" + kEntry + ".txt")));
    SettleCutShortDeletes();
    QCOMPARE(ReadNotesIndex("Default").size(), 3);
    QCOMPARE(folder.read("Notes/Default/2"), kMark + "2");
}

// A restore into another group under another id, killed before its listing: the body goes back
// into the trash from where the restore put it.
void TestLeftovers::restoreCutShortGoesBackToTheTrash() {
    TestFolder folder;
    writeUnlistedBodyWithItsRecord(folder);
    folder.write("Notes/Index.txt", "Default\r\nWork\r\n");
    folder.write("Notes/Work/Index.txt", "1:w\r\n");
    folder.write("Notes/Work/1", kMark + "w");
    QVERIFY(QFile::rename(folder.path("Notes/Default/2"), folder.path("Notes/Work/7")));
    const QString record = writeCutShortRecord(folder, " trashing", {"", kEntry + "\\Work\\7"});
    QCOMPARE(SettleCutShortDeletes(), QStringList());
    QCOMPARE(folder.read("Notes/ trash/" + kEntry), kMark + "2");
    QVERIFY(!folder.exists("Notes/Work/7"));
    QVERIFY(!folder.exists(record));
}

// A group removed on another computer reaches this one as a folder set aside with its files in
// passage: no record of this computer names it, and nothing of it moves.
void TestLeftovers::removalOfAnotherComputerStays() {
    TestFolder folder;
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("Notes/ removing 00000000000000ab/Index.txt", "1:a\r\n");
    folder.write("Notes/ removing 00000000000000ab/1", "a");
    writeCutShortRecord(folder, " trashing", {" removing 00000000000000ab"}, "desktop 4f2a");
    Groups = {"Default"};
    SettleCutShortDeletes();
    EnsureGroupFolders();
    QCOMPARE(folder.read("Notes/ removing 00000000000000ab/1"), QByteArray("a"));
    QCOMPARE(folder.read("Notes/ removing 00000000000000ab/Index.txt"), QByteArray("1:a\r\n"));
    QVERIFY(ListTrash().entries.isEmpty());
}

// Killed after its files went into the trash and its record went, before the index and the
// folder did: what is left is the program's own, and goes.
void TestLeftovers::removalLeavingOnlyItsIndexGoes() {
    TestFolder folder;
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("Notes/ removing 00000000000000ab/Index.txt", "1:a\r\n");
    folder.write("Notes/ removing 00000000000000cd/Index.txt", "1:a\r\n");
    folder.write("Notes/ removing 00000000000000cd/notes.txt", "mine");
    Groups = {"Default"};
    EnsureGroupFolders();
    QVERIFY(!folder.exists("Notes/ removing 00000000000000ab"));
    QCOMPARE(folder.read("Notes/ removing 00000000000000cd/notes.txt"), QByteArray("mine"));
}

// Default lists note 1; the body of 2 is there, unlisted: a save of a new note killed before its
// index write, a merge's conflict note killed so, or a note from another computer whose index
// has not arrived yet.
void TestLeftovers::cutShortAddIsSettled_data() {
    QTest::addColumn<QString>("computer");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QStringList>("lines"); // the record's, after its computer's
    QTest::addColumn<QByteArray>("index");  // Default's after the start
    QTest::addColumn<bool>("trashed");      // whether 2 is in the trash then
    const QByteArray unchanged("1:a\r\n");
    const QStringList save{"Default", "listed", "2:Shopping"};
    QTest::newRow("a save, its title kept")
        << thisComputer() << false << save << QByteArray("1:a\r\n2:Shopping\r\n") << false;
    QTest::newRow("a save, typed before its title")
        << thisComputer() << false << QStringList{"Default", "listed", "2:"}
        << QByteArray("1:a\r\n2:milk, bread\r\n") << false;
    QTest::newRow("a save killed before its body")
        << thisComputer() << false << QStringList{"Default", "listed", "7:x"} << unchanged << false;
    QTest::newRow("a merge's conflict note")
        << thisComputer() << false << QStringList{"Default", "trashed", "2:b (conflict)"}
        << unchanged << true;
    QTest::newRow("another computer's, in passage")
        << "desktop 4f2a" << false << save << unchanged << false;
    QTest::newRow("a running program's") << thisComputer() << true << save << unchanged << false;
}

void TestLeftovers::cutShortAddIsSettled() {
    QFETCH(QString, computer);
    QFETCH(bool, held);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, index);
    QFETCH(bool, trashed);
    TestFolder folder;
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("Notes/Default/Index.txt", "1:a\r\n");
    folder.write("Notes/Default/1", kMark + "a");
    folder.write("Notes/Default/2", kMark + "milk, bread\r\neggs");
    const QString record = writeCutShortRecord(folder, " adding", lines, computer);
    LockHolder holder(folder.path(record), held);
    QVERIFY(holder.ready());
    SettleCutShortAdds();
    QCOMPARE(folder.read("Notes/Default/Index.txt"), index);
    QCOMPARE(folder.exists("Notes/Default/2"), !trashed);
    QCOMPARE(ListTrash().entries.size(), trashed ? 1 : 0);
    if (trashed)
        QCOMPARE(ListTrash().entries[0].title, QString("b (conflict)"));
    QCOMPARE(folder.exists(record), computer != thisComputer() || held);
}

// A save that reaches its index leaves nothing of its record, and neither does one that fails
// and takes its body back.
void TestLeftovers::finishedAddLeavesNoRecord() {
    TestFolder folder;
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("Notes/Default/Index.txt", "1:a\r\n");
    FileStamp stamp;
    NArray rows = ReadNotesIndex("Default", &stamp);
    rows.append(QStringLiteral("2"), QStringLiteral("b"));
    writeBodiesThenIndex("Default", rows, stamp, {{"2", kMark + "b"}}, {});
    rows.append(QStringLiteral("3"), QStringLiteral("c"));
    QVERIFY_THROWS_EXCEPTION(
        FileChanged,
        writeBodiesThenIndex("Default", rows, stamp, {{"3", kMark + "c"}}, {true, false, true}));
    QCOMPARE(QDir(folder.path("Notes")).entryList({" adding *"}, QDir::Files | QDir::Hidden),
             QStringList());
    QVERIFY(!folder.exists("Notes/Default/3"));
}

// A record is written under a name of its own and renamed when whole: a kill in between leaves
// that part, which goes, unless a running program holds it or it is another computer's.
void TestLeftovers::recordCutShortBeforeItsName_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("gone");
    const QByteArray own = (thisComputer() + "\r\nDefault\r\nlisted\r\n").toUtf8();
    QTest::newRow("empty") << QByteArray() << false << true;
    QTest::newRow("half its computer's line") << own.left(4) << false << true;
    QTest::newRow("this computer's") << own << false << true;
    QTest::newRow("a running program's") << own << true << false;
    QTest::newRow("another computer's")
        << QByteArray("desktop 4f2a\r\nDefault\r\n") << false << false;
}

void TestLeftovers::recordCutShortBeforeItsName() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, held);
    QFETCH(bool, gone);
    TestFolder folder;
    folder.write("Notes/Index.txt", "Default\r\n");
    const QString part = "Notes/ adding 00000000000000aa.new";
    folder.write(part, bytes);
    LockHolder holder(folder.path(part), held);
    QVERIFY(holder.ready());
    SettleCutShortAdds();
    QCOMPARE(!folder.exists(part), gone);
}

void TestLeftovers::ownTemporariesGo_data() {
    QTest::addColumn<QString>("name"); // below the program folder
    QTest::addColumn<int>("age");      // seconds since it was last written
    QTest::addColumn<bool>("gone");
    const int old = 2 * 3600;
    QTest::newRow("the root index's") << "Notes/Index.txt.AbCdEf" << old << true;
    QTest::newRow("a group index's") << "Notes/Default/Index.txt.kX0f3a" << old << true;
    QTest::newRow("a body's") << "Notes/Default/30.AbCdEf" << old << true;
    QTest::newRow("a running write's") << "Notes/Default/30.AbCdEf" << 60 << false;
    QTest::newRow("a backup of the root index") << "Notes/Index.txt.bak" << old << false;
    QTest::newRow("a text beside a body") << "Notes/Default/30.txt" << old << false;
    QTest::newRow("seven letters") << "Notes/Default/30.backup1" << old << false;
    QTest::newRow("no store file's name") << "Notes/Default/notes.AbCdEf" << old << false;
    QTest::newRow("a body's name in the root") << "Notes/30.AbCdEf" << old << false;
    QTest::newRow("in a folder no group has") << "Notes/Stuff/30.AbCdEf" << old << false;
    QTest::newRow("in the trash") << "Notes/ trash/30.AbCdEf" << old << false;
    QTest::newRow("below a group's folder") << "Notes/Default/sub/30.AbCdEf" << old << false;
}

void TestLeftovers::ownTemporariesGo() {
    QFETCH(QString, name);
    QFETCH(int, age);
    QFETCH(bool, gone);
    TestFolder folder;
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("Notes/Default/Index.txt", "30:a\r\n");
    folder.write("Notes/Default/30", kMark + "a");
    folder.write(name, "x");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QFile file(folder.path(name));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(now.addSecs(-age), QFileDevice::FileModificationTime));
    file.close();
    RemoveOwnTemporariesIn(foldersWithTemporaries(), now);
    QCOMPARE(!folder.exists(name), gone);
    QCOMPARE(folder.read("Notes/Default/30"), kMark + "a");
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("30:a\r\n"));
}

// A link or a folder of a temporary file's name is no file the program wrote: it stays, and so
// does what the link points to.
void TestLeftovers::ownTemporariesNeverLinksOrFolders() {
    TestFolder folder;
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("outside", "keep");
    QDir().mkpath(folder.path("Notes/Default/31.AbCdEf"));
#ifndef Q_OS_WIN
    // Windows' links of QFile::link are shortcuts: plain files.
    QVERIFY(QFile::link(folder.path("outside"), folder.path("Notes/Default/32.AbCdEf")));
#endif
    RemoveOwnTemporariesIn(foldersWithTemporaries(), QDateTime::currentDateTimeUtc().addDays(1));
    QVERIFY(QFileInfo(folder.path("Notes/Default/31.AbCdEf")).isDir());
#ifndef Q_OS_WIN
    QVERIFY(QFileInfo(folder.path("Notes/Default/32.AbCdEf")).isSymLink());
#endif
    QCOMPARE(folder.read("outside"), QByteArray("keep"));
}

QTEST_GUILESS_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
