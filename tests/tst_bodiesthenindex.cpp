#include "immutable.h"
#include "platform/failure.h"
#include "platform/filestamp.h"
#include "store/bodiesthenindex.h"
#include "store/helper.h"
#include "testfolder.h"

#include <QtTest>

namespace {
// The rules of the commands that add notes.
const NewBodyRules kTyped{true, false, true};
const NewBodyRules kOtherProgramsBody{true, true, true};
const NewBodyRules kMerged{false, false, false};

const QByteArray kListed("1:old\r\n");
const QByteArray kChangedOutside("1:old\r\n7:added outside\r\n");
} // namespace

Q_DECLARE_METATYPE(NewBodyRules)

// The notes 2 and 3 added to a group that lists 1: their bodies before the index, and what a
// failed step leaves of them.
class TestBodiesThenIndex : public QObject {
    Q_OBJECT

private slots:
    void failedIndexWrite_data();
    void failedIndexWrite();
    void bodiesListedWithTheirStamps_data();
    void bodiesListedWithTheirStamps();
    void refusedBodyLeavesTheFileThere();
};

void TestBodiesThenIndex::failedIndexWrite_data() {
    QTest::addColumn<NewBodyRules>("rules");
    QTest::addColumn<bool>("changedOutside"); // else the index cannot be replaced
    QTest::addColumn<bool>("bodiesStay");
    // A save runs again on the fresh lists and takes the ids anew.
    QTest::newRow("typed, index changed outside") << kTyped << true << false;
    // The other computer's merge of the same copies lists the same bodies.
    QTest::newRow("merged, index changed outside") << kMerged << true << true;
    QTest::newRow("typed, index not replaced") << kTyped << false << false;
    QTest::newRow("other program's, index not replaced") << kOtherProgramsBody << false << false;
    QTest::newRow("merged, index not replaced") << kMerged << false << false;
}

void TestBodiesThenIndex::failedIndexWrite() {
    QFETCH(NewBodyRules, rules);
    QFETCH(bool, changedOutside);
    QFETCH(bool, bodiesStay);
    TestFolder folder;
    folder.write("Notes/Work/Index.txt", kListed);
    std::optional<Immutable> held;
    if (!changedOutside) {
        held.emplace(QStringList{folder.path("Notes/Work/Index.txt")});
        if (!held->ok())
            QSKIP("chattr +i needs root and a file system that has it");
    }
    // Taken after chattr, which changes the file's status change time.
    const FileStamp expected = fileStamp(folder.path("Notes/Work/Index.txt"));
    if (changedOutside)
        folder.write("Notes/Work/Index.txt", kChangedOutside);
    const NArray rows{{"1", "old"}, {"2", "two"}, {"3", "three"}};
    bool changed = false;
    try {
        writeBodiesThenIndex("Work", rows, expected, {{"2", "two"}, {"3", "three"}}, rules);
        QFAIL("the index was written");
    } catch (const FileChanged&) {
        changed = true;
    } catch (const Failure&) {
    }
    QCOMPARE(changed, changedOutside);
    QCOMPARE(folder.read("Notes/Work/Index.txt"), changedOutside ? kChangedOutside : kListed);
    QCOMPARE(folder.exists("Notes/Work/2"), bodiesStay);
    QCOMPARE(folder.exists("Notes/Work/3"), bodiesStay);
}

void TestBodiesThenIndex::bodiesListedWithTheirStamps_data() {
    QTest::addColumn<NewBodyRules>("rules");
    QTest::addColumn<bool>("stamped"); // each body's stamp is given
    QTest::newRow("typed") << kTyped << true;
    QTest::newRow("other program's") << kOtherProgramsBody << true;
    QTest::newRow("merged") << kMerged << false;
}

void TestBodiesThenIndex::bodiesListedWithTheirStamps() {
    QFETCH(NewBodyRules, rules);
    QFETCH(bool, stamped);
    TestFolder folder;
    folder.write("Notes/Work/Index.txt", kListed);
    const NArray rows{{"1", "old"}, {"2", "two"}, {"3", "three"}};
    const WrittenNotes written =
        writeBodiesThenIndex("Work", rows, fileStamp(folder.path("Notes/Work/Index.txt")),
                             {{"2", "two"}, {"3", "three"}}, rules);
    QCOMPARE(folder.read("Notes/Work/Index.txt"), QByteArray("1:old\r\n2:two\r\n3:three\r\n"));
    QCOMPARE(folder.read("Notes/Work/2"), QByteArray("two"));
    QCOMPARE(folder.read("Notes/Work/3"), QByteArray("three"));
    QVERIFY(written.index == fileStamp(folder.path("Notes/Work/Index.txt")));
    QCOMPARE(written.bodies.size(), stamped ? 2 : 0);
    if (stamped) {
        QVERIFY(written.bodies[0] == fileStamp(folder.path("Notes/Work/2")));
        QVERIFY(written.bodies[1] == fileStamp(folder.path("Notes/Work/3")));
    }
}

// A file that another program put at the chosen name after the id was chosen is not replaced
// by another program's body, and the index does not list it.
void TestBodiesThenIndex::refusedBodyLeavesTheFileThere() {
    TestFolder folder;
    folder.write("Notes/Work/Index.txt", kListed);
    folder.write("Notes/Work/2", "arrived meanwhile");
    const NArray rows{{"1", "old"}, {"2", "two"}};
    QVERIFY_THROWS_EXCEPTION(FileChanged,
                             writeBodiesThenIndex("Work", rows,
                                                  fileStamp(folder.path("Notes/Work/Index.txt")),
                                                  {{"2", "two"}}, kOtherProgramsBody));
    QCOMPARE(folder.read("Notes/Work/2"), QByteArray("arrived meanwhile"));
    QCOMPARE(folder.read("Notes/Work/Index.txt"), kListed);
}

QTEST_GUILESS_MAIN(TestBodiesThenIndex)
#include "tst_bodiesthenindex.moc"
