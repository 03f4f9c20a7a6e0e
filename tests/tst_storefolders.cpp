#include "platform/failure.h"
#include "store/helper.h"
#include "testfolder.h"

#include <QtTest>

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
    void removeMissingGroupFolderFails();
    void removeGroupFolderStaysInside();
};

void TestStoreFolders::checkDefaultCreatesStore() {
    TestFolder folder;
    ActiveGroup = 5;
    CheckDefault();
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\n"));
    QCOMPARE(ActiveGroup, 0);
    QVERIFY(!folder.exists("Notes/Default"));
}

void TestStoreFolders::checkDefaultKeepsExistingStore() {
    TestFolder folder;
    folder.write("Notes/Index.txt", "Work\r\nHome\r\n");
    ActiveGroup = 1;
    CheckDefault();
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Work\r\nHome\r\n"));
    QCOMPARE(ActiveGroup, 1);
}

void TestStoreFolders::checkDefaultReplacesGrouplessIndex() {
    TestFolder folder;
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
    QTest::newRow("default") << "Notes\\" << "Notes/Index.txt" << "Notes/Default";
    QTest::newRow("without its backslash") << "Notes" << "NotesIndex.txt" << "NotesDefault";
    QTest::newRow("empty") << "" << "Index.txt" << "Default";
    QTest::newRow("nested") << "My\\Notes\\" << "My/Notes/Index.txt" << "My/Notes/Default";
}

void TestStoreFolders::notesFolderPlacement() {
    QFETCH(QString, defaultDir);
    QFETCH(QString, rootIndex);
    QFETCH(QString, groupFolder);
    TestFolder folder;
    DefaultDir = defaultDir;
    CheckDefault();
    Groups = ReadGroupsIndex();
    EnsureGroupFolders();
    QCOMPARE(folder.read(rootIndex), QByteArray("Default\r\n"));
    QVERIFY(QFileInfo(folder.path(groupFolder)).isDir());
}

void TestStoreFolders::ensureGroupFolders() {
    TestFolder folder;
    QTemporaryDir elsewhere;
    DefaultDir = elsewhere.path() + "/store\\";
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
    QFile::setPermissions(folder.path("Notes/Work/1"), QFileDevice::ReadOwner);
    RemoveGroupFolder("Work");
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
    QVERIFY_THROWS_EXCEPTION(Failure, RemoveGroupFolder("File"));
    QVERIFY(folder.exists("Notes/File"));
}

void TestStoreFolders::removeGroupFolderStaysInside() {
    TestFolder folder;
    folder.write("outside/canary", "alive");
    QDir().mkpath(folder.path("Notes/Work"));
    QVERIFY(QFile::link(folder.path("outside"), folder.path("Notes/Linked")));
    QVERIFY(QFile::link(folder.path("outside"), folder.path("Notes/Work/inner")));

    QVERIFY_THROWS_EXCEPTION(Failure, RemoveGroupFolder("Linked"));
    RemoveGroupFolder("Work");
    QVERIFY(!folder.exists("Notes/Work"));
    QCOMPARE(folder.read("outside/canary"), QByteArray("alive"));
    QVERIFY(QFileInfo(folder.path("Notes/Linked")).isSymLink());
}

QTEST_GUILESS_MAIN(TestStoreFolders)
#include "tst_storefolders.moc"
