/*
 * Checks how listKeptNames sorts the files of one folder into entries and foreign names, and in
 * which order the entries come. The first test writes a single file for each name of its table and
 * looks where it lands, with entryTime giving the expected time. The second writes several entries
 * with all their parts and compares order, times and grouping.
 */
#include "store/keptfiles.h"
#include "testfolder.h"

#include <QtTest>

// The names of a folder of kept files, told apart by their bytes: what is an entry's (its file,
// its record, the remnants of its record's writing) and what is another program's.
class TestKeptNames : public QObject {
    Q_OBJECT

private slots:
    void namesAreTold_data();
    void namesAreTold();
    void entriesComeNewestFirstWithTheirTimes();
};

void TestKeptNames::namesAreTold_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry"); // the entry it belongs to; empty when it is foreign
    // The form of an entry's name: eight digits of date, six of time and sixteen lowercase hex
    // digits, joined by hyphens, 32 characters in all. The rows below vary one thing at a time.
    const QString entry = "20270102-120805-3f9a0c1d2e4b5a69";
    QTest::newRow("file") << entry << entry;
    QTest::newRow("record") << entry + ".txt" << entry;
    QTest::newRow("remnant .new") << entry + ".txt.new" << entry;
    QTest::newRow("remnant of a temporary file") << entry + ".txt.Ab12Cd" << entry;
    QTest::newRow("newest second of a day") << "20261231-235959-ffffffffffffffff"
                                            << "20261231-235959-ffffffffffffffff";
    QTest::newRow("leap day") << "20280229-000000-0000000000000000"
                              << "20280229-000000-0000000000000000";
    // The digits must make a real date, not just have the right count: 2028 has a 29 February and
    // 2027 has not.
    QTest::newRow("no leap day") << "20270229-000000-0000000000000000"
                                 << "";
    QTest::newRow("month 13") << "20271301-000000-0000000000000000"
                              << "";
    QTest::newRow("year 0") << "00000101-000000-0000000000000000"
                            << "";
    QTest::newRow("hour 24") << "20270102-240000-0000000000000000"
                             << "";
    QTest::newRow("second 60") << "20270102-120860-0000000000000000"
                               << "";
    QTest::newRow("capital hex") << "20270102-120805-3F9A0C1D2E4B5A69"
                                 << "";
    QTest::newRow("a letter in the time") << "2027O102-120805-3f9a0c1d2e4b5a69"
                                          << "";
    QTest::newRow("underscores") << "20270102_120805_3f9a0c1d2e4b5a69"
                                 << "";
    QTest::newRow("one digit short") << "20270102-120805-3f9a0c1d2e4b5a6"
                                     << "";
    QTest::newRow("one digit more") << entry + "0"
                                    << "";
    QTest::newRow("record in capitals") << entry + ".TXT"
                                        << "";
    // It starts with an entry's name and ends in .txt, but the record's ending has to follow the
    // name directly. A copy made by another program is therefore foreign and not a remnant.
    QTest::newRow("conflict copy of a record") << entry + ".sync-conflict-1.txt"
                                               << "";
    // The length is right in characters, so only the check of each character can refuse it.
    QTest::newRow("beyond ASCII") << "20270102-120805-3f9a0c1d2e4b5aé9"
                                  << "";
    QTest::newRow("another program's") << "notes.docx"
                                       << "";
}

void TestKeptNames::namesAreTold() {
    QFETCH(QString, name);
    QFETCH(QString, entry);
    TestFolder folder;
    folder.write("kept/" + name, "x");
    const KeptListing listing = listKeptNames(folder.path("kept"));
    if (entry.isEmpty()) {
        QVERIFY(listing.entries.isEmpty());
        // A foreign name is reported as it stands, and makes no entry.
        QCOMPARE(listing.foreign, QStringList{name});
        return;
    }
    QVERIFY(listing.foreign.isEmpty());
    QCOMPARE(listing.entries.size(), 1);
    const KeptEntry& kept = listing.entries.front();
    QCOMPARE(kept.name, entry);
    // entryTime returns nothing for a name that is not an entry's; it can be dereferenced here
    // because the foreign rows have returned above.
    QCOMPARE(kept.kept, *entryTime(entry));
    QCOMPARE(kept.hasFile, name == entry);
    QCOMPARE(kept.hasRecord, name == entry + ".txt");
    // A record's ending adds 4 characters, so anything longer than 36 is a remnant. A remnant
    // alone still makes an entry, with neither file nor record.
    QCOMPARE(kept.remnants, name.size() > entry.size() + 4 ? QStringList{name} : QStringList{});
}

// The names sort as the times and the random digits do, newest first; an entry's parts come
// together whatever order the folder lists them in.
void TestKeptNames::entriesComeNewestFirstWithTheirTimes() {
    TestFolder folder;
    // The first two share a second and differ in their hex digits, the third is from the year
    // before and the fourth is one second later.
    const QStringList names{"20270102-120805-00000000000000ff", "20270102-120805-0000000000000100",
                            "20261231-235959-ffffffffffffffff", "20270102-120806-0000000000000000"};
    for (const QString& name : names) {
        folder.write("kept/" + name + ".txt", "record");
        folder.write("kept/" + name, "file");
    }
    folder.write("kept/" + names[1] + ".txt.new", "part");
    const KeptListing listing = listKeptNames(folder.path("kept"));
    QStringList listed;
    for (const KeptEntry& entry : listing.entries) {
        QVERIFY(entry.hasFile && entry.hasRecord && entry.fault.isEmpty());
        QCOMPARE(entry.kept, *entryTime(entry.name));
        listed.append(entry.name);
    }
    // One second later comes first. Within the shared second 0100 stands before 00ff, as the
    // larger value, and the year before comes last, though its hex digits are the highest.
    QCOMPARE(listed, (QStringList{names[3], names[1], names[0], names[2]}));
    QCOMPARE(listing.entries[1].remnants, QStringList{names[1] + ".txt.new"});
    // The time in the name is UTC, so the result does not change with the computer's time zone.
    QCOMPARE(listing.entries[0].kept, QDateTime(QDate(2027, 1, 2), QTime(12, 8, 6), Qt::UTC));
}

QTEST_GUILESS_MAIN(TestKeptNames)
#include "tst_keptnames.moc"
