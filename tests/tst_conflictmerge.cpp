// What a sync engine leaves in the notes folder when two computers changed it while apart, and
// the store after the merge. The fixtures are what Syncthing left on two real computers (see
// the README's section on several computers): it keeps the newer version of each file under
// its name and names the other's copy after the device whose version it kept.
#include "store/helper.h"
#include "store/sync/copynames.h"
#include "store/sync/mergecopies.h"
#include "testfolder.h"

#include <QDirIterator>
#include <QtTest>

namespace {
using Files = QMap<QString, QByteArray>;

// The UTF-8 byte order mark. Note bodies in the fixtures begin with it and index files do not, so
// comparing bytes after a merge also shows that a body was carried over with its mark.
const QByteArray kMark = "\xEF\xBB\xBF";

// Used for the note bodies; index texts are given to writeFiles as they stand, with no mark.
QByteArray body(const char* text) {
    return kMark + text;
}

// A note folder's files, relative to the program folder.
void writeFiles(const TestFolder& folder, const Files& files) {
    // The text "<folder>" stands for an empty folder. filesOf gives the same marker back, so a
    // fixture and the state on disk can be compared as plain maps.
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        if (file.value() == "<folder>")
            QDir().mkpath(folder.path(file.key()));
        else
            folder.write(file.key(), file.value());
    }
}

// The store's files, its earlier versions left out (see versionTexts).
Files filesOf(const TestFolder& folder) {
    Files files;
    // Hidden is needed for names with a leading dot, such as .stfolder and Syncthing's unfinished
    // files: without it a merge that removed or changed them would go unnoticed.
    QDirIterator it(folder.path("Notes"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Cuts off the program folder and the slash after it, which leaves keys like
        // "Notes/Default/1", the form the fixtures use.
        const QString relative = path.mid(folder.dir.path().size() + 1);
        // The folder's name begins with a space. The test on the start of the path drops the
        // folder itself along with what lies in it.
        if (relative.startsWith("Notes/ versions"))
            continue;
        // A folder is listed when it is empty; otherwise the files in it already show that it is
        // there. This is why a fixture names "Notes/Work/1" without a row for "Notes/Work".
        if (it.fileInfo().isDir()) {
            if (QDir(path).isEmpty())
                files.insert(relative, "<folder>");
        } else {
            files.insert(relative, folder.read(relative));
        }
    }
    return files;
}

// What the window's look through the folders finds.
FoundCopies findCopies(const TestFolder& folder) {
    FoundCopies found;
    const QDir notes(folder.path("Notes"));
    // Entries with a leading dot are hidden on Unix and not listed without QDir::Hidden, so
    // .stfolder is not offered there as a group's folder.
    for (const QFileInfo& entry : notes.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // The name is tested before the kind of entry, so a folder named like a conflict copy goes
        // to the root copies and is not taken for a group.
        if (mayBeConflictCopy(entry.fileName()))
            found.root << entry.fileName();
        else if (entry.isDir())
            found.folders << entry.fileName();
    }
    // Copies within groups are looked for in the groups that the root index lists. A folder the
    // index does not list is passed on by name in found.folders instead.
    for (const QString& group : ReadGroupsIndex()) {
        // AllEntries lets folders through as well as files, which copiesThatCannotBeMerged needs
        // for its folder named like a body's copy. A group gets an entry in found.groups once a
        // copy is found in it.
        for (const QString& name : QDir(notes.filePath(group)).entryList(QDir::AllEntries))
            if (mayBeConflictCopy(name))
                found.groups[group] << name;
    }
    return found;
}

// The texts kept among the earlier versions of the note id of Default, as its files hold them.
QList<QByteArray> versionTexts(const TestFolder& folder, const QString& id) {
    QList<QByteArray> texts;
    const QString versions = "Notes/ versions/Default/" + id;
    // A missing folder gives an empty list, so a note without earlier versions simply yields no
    // texts.
    for (const QString& name : QDir(folder.path(versions)).entryList(QDir::Files)) {
        if (!name.endsWith(".txt"))
            texts.append(folder.read(versions + '/' + name));
    }
    return texts;
}

// Gives the id of the first row with this title, or an empty string if there is none. Titles
// looked up this way have to be unique in their fixture.
QString idOf(const NArray& rows, const QString& title) {
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows.title(row) == title)
            return rows.id(row).toString();
    }
    return {};
}

// Syncthing's copy names on the two computers, ONE and TWO.
const QString kKeptFromOne = QStringLiteral(".sync-conflict-20261216-134720-ONEONEO");
// A copy with this suffix holds ONE's text, while TWO's lies under the plain name: "4" is "from
// two" and "4" plus this suffix is "from one". Both suffixes carry the same time, so the device is
// what tells them apart. A title made from either ends in "(conflict 2026-12-16 13:47)".
const QString kKeptFromTwo = QStringLiteral(".sync-conflict-20261216-134720-TWOTWOT");

// Gives a path below the group Default in the form of the keys of Files, so it serves both
// fixtures and folder.read.
QString group(const QString& name) {
    return QStringLiteral("Notes/Default/") + name;
}
} // namespace

// Lets a Files value travel in the QVariant of a test column. The macro has to stand outside the
// unnamed namespace, and the alias is needed because the comma in QMap<QString, QByteArray> would
// split the macro's argument in two.
Q_DECLARE_METATYPE(Files)

class TestConflictMerge : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: it calls the one ending in _data first and then runs the
    // other once for each row. Renaming one without the other leaves the QFETCH calls without
    // data.
    void namings_data();
    void namings();
    void groupCopies_data();
    void groupCopies();
    void copiesThatCannotBeMerged();
    void copyWithoutATime();
    void rootCopyWaitsForTheEngine();
    void stoppedMergeWritesNothing();
    void mergeThatCannotBegin();
    void rootCopies_data();
    void rootCopies();
};

// The rows cover what parseConflictCopy has to tell apart: the name before the conflict, the time
// and the device. Index files have an extension and note bodies are named by their id alone, so
// most engines appear in both forms.
void TestConflictMerge::namings_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("original"); // empty: not a conflict copy
    // Empty for a name that is no copy, and also for a copy whose date or time does not exist; the
    // column for the original name tells the two cases apart.
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("device");
    QTest::newRow("Syncthing") << "Index.sync-conflict-20261216-121237-PPBYFAH.txt"
                               << "Index.txt"
                               << "2026-12-16 12:12:37"
                               << "PPBYFAH";
    QTest::newRow("Syncthing, no extension") << "4.sync-conflict-20261216-121237-PPBYFAH"
                                             << "4"
                                             << "2026-12-16 12:12:37"
                                             << "PPBYFAH";
    // There is no device after the time, so the field stays empty while the name still counts as a
    // copy.
    QTest::newRow("older Syncthing") << "Index.sync-conflict-20261216-121237.txt"
                                     << "Index.txt"
                                     << "2026-12-16 12:12:37"
                                     << "";
    QTest::newRow("older Syncthing, no extension") << "12.sync-conflict-20261216-121237"
                                                   << "12"
                                                   << "2026-12-16 12:12:37"
                                                   << "";
    QTest::newRow("Nextcloud") << "Index (conflicted copy 2026-12-16 121237).txt"
                               << "Index.txt"
                               << "2026-12-16 12:12:37"
                               << "";
    QTest::newRow("Nextcloud, no extension") << "4 (conflicted copy 2026-12-16 121237)"
                                             << "4"
                                             << "2026-12-16 12:12:37"
                                             << "";
    QTest::newRow("older ownCloud") << "Index_conflict-20261216-121237.txt"
                                    << "Index.txt"
                                    << "2026-12-16 12:12:37"
                                    << "";
    QTest::newRow("older ownCloud, no extension") << "4_conflict-20261216-121237"
                                                  << "4"
                                                  << "2026-12-16 12:12:37"
                                                  << "";
    // The name has a day but no time, which is read as midnight. The device is the name before the
    // apostrophe.
    QTest::newRow("Dropbox") << "Index (Anna's conflicted copy 2026-12-16).txt"
                             << "Index.txt"
                             << "2026-12-16 00:00:00"
                             << "Anna";
    // The number tells apart several copies of one day. It belongs to neither the date nor the
    // original name, which stays "4".
    QTest::newRow("Dropbox, numbered") << "4 (Anna's conflicted copy 2026-12-16 (1))"
                                       << "4"
                                       << "2026-12-16 00:00:00"
                                       << "Anna";
    QTest::newRow("Dropbox, number after a space")
        << "Index (Anna's conflicted copy 2026-12-16 2).txt"
        << "Index.txt"
        << "2026-12-16 00:00:00"
        << "Anna";
    QTest::newRow("a note id") << "4"
                               << ""
                               << ""
                               << "";
    // Without a date the marker word alone does not make a copy, so such a file is left out of the
    // merge.
    QTest::newRow("no date") << "Index.sync-conflict-PPBYFAH.txt"
                             << ""
                             << ""
                             << "";
    // The file's time stands in for a date or time that is none.
    QTest::newRow("no such day") << "4.sync-conflict-20261332-121237-PPBYFAH"
                                 << "4"
                                 << ""
                                 << "PPBYFAH";
    // 256199 has the six digits of a time but would be 25:61:99. The shape is enough to make it a
    // copy; the time is left invalid.
    QTest::newRow("no such time") << "4 (conflicted copy 2026-12-16 256199)"
                                  << "4"
                                  << ""
                                  << "";
    // A copy that conflicted again: the last conflict's time and device.
    QTest::newRow("a copy of a copy")
        << "Index.sync-conflict-20261216-121237-PPBYFAH.sync-conflict-20261217-080000-QQBYFAH.txt"
        << "Index.txt"
        << "2026-12-17 08:00:00"
        << "QQBYFAH";
    // Both suffixes have to come off to reach the id "2". Taking off just the last would leave a
    // name that is itself a conflict copy and belongs to no note.
    QTest::newRow("a body's copy of a copy")
        << "2.sync-conflict-20261216-121237-PPBYFAH.sync-conflict-20261217-080000-QQBYFAH"
        << "2"
        << "2026-12-17 08:00:00"
        << "QQBYFAH";
    // The last conflict is the one that stands last in the name, not the one with the later date:
    // here the 16th is taken although the inner suffix says the 17th.
    QTest::newRow("a copy of a copy of two engines")
        << "Index (conflicted copy 2026-12-17 080000).sync-conflict-20261216-121237-PPBYFAH.txt"
        << "Index.txt"
        << "2026-12-16 12:12:37"
        << "PPBYFAH";
    // The original comes out as "Index", without ".txt" being added. The merge therefore has to
    // accept both names for an index, as a row of groupCopies_data shows.
    QTest::newRow("an index's copy without extension") << "Index.sync-conflict-20261216-121237"
                                                       << "Index"
                                                       << "2026-12-16 12:12:37"
                                                       << "";
    QTest::newRow("a word alone") << "conflict"
                                  << ""
                                  << ""
                                  << "";
}

void TestConflictMerge::namings() {
    QFETCH(QString, name);
    QFETCH(QString, original);
    QFETCH(QString, when);
    QFETCH(QString, device);
    const std::optional<ConflictCopy> copy = parseConflictCopy(name);
    // An empty original in the row means that parsing must give nothing. The return below then
    // keeps the empty optional from being read.
    QCOMPARE(copy.has_value(), !original.isEmpty());
    if (!copy)
        return;
    QCOMPARE(copy->name, name);
    QCOMPARE(copy->original, original);
    // An invalid QDateTime turns into an empty string, which is what the rows with an impossible
    // day or time expect.
    QCOMPARE(copy->when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), when);
    QCOMPARE(copy->device, device);
}

// Each row gives the files of the group Default before and after a merge. Whether a row of an
// index stays depends largely on whether a body lies under its id: the rows on deleted notes
// differ in just that.
void TestConflictMerge::groupCopies_data() {
    QTest::addColumn<Files>("before");
    QTest::addColumn<Files>("after");
    QTest::addColumn<QStringList>("added");
    // Of the notes added, those that hold another version of a note changed on both computers,
    // as "note: the other version's note".
    QTest::addColumn<QStringList>("versions");

    const Files root{{"Notes/Index.txt", "Default\r\n"}};
    // Adds the same root index to both states, so each row also checks that merging notes within a
    // group leaves the root index as it was.
    auto with = [&](Files files) {
        files.insert(root);
        return files;
    };

    // Both added a note while apart; both chose id 4. TWO's index and body were the newer.
    QTest::newRow("both added a note")
        << with({{group("Index.txt"), "1:one\r\n4:B new\r\n"},
                 {group("1"), body("one")},
                 {group("4"), body("from two")},
                 {group("Index" + kKeptFromTwo + ".txt"), "1:one\r\n4:A new\r\n"},
                 {group("4" + kKeptFromTwo), body("from one")}})
        << with({{group("Index.txt"), "1:one\r\n4:B new\r\n5:A new\r\n"},
                 {group("1"), body("one")},
                 {group("4"), body("from two")},
                 {group("5"), body("from one")}})
        << QStringList{"\"A new\" (Default)"} << QStringList();
    // The same, but ONE's index was the newer and TWO's body: the body in place was written
    // with the row of the index's copy.
    QTest::newRow("index and body kept from different computers")
        << with({{group("Index.txt"), "1:one\r\n4:A new\r\n"},
                 {group("1"), body("one")},
                 {group("4"), body("from two")},
                 {group("Index" + kKeptFromOne + ".txt"), "1:one\r\n4:B new\r\n"},
                 {group("4" + kKeptFromTwo), body("from one")}})
        << with({{group("Index.txt"), "1:one\r\n4:B new\r\n5:A new\r\n"},
                 {group("1"), body("one")},
                 {group("4"), body("from two")},
                 {group("5"), body("from one")}})
        << QStringList{"\"A new\" (Default)"} << QStringList();
    // The index has no copy, so the title comes from the note itself plus the time in the copy's
    // name, cut to minutes. The new note takes id 3, one above the highest in use, and its row
    // goes right after "milk" rather than to the end.
    QTest::newRow("both changed the body of a note")
        << with({{group("Index.txt"), "1:milk\r\n2:two\r\n"},
                 {group("1"), body("mine")},
                 {group("2"), body("two")},
                 {group("1.sync-conflict-20261216-121237-TWOTWOT"), body("theirs")}})
        << with({{group("Index.txt"), "1:milk\r\n3:milk (conflict 2026-12-16 12:12)\r\n2:two\r\n"},
                 {group("1"), body("mine")},
                 {group("2"), body("two")},
                 {group("3"), body("theirs")}})
        << QStringList{"\"milk (conflict 2026-12-16 12:12)\" (Default)"}
        << QStringList{"milk: milk (conflict 2026-12-16 12:12)"};
    // The body did not conflict, so there is one text for two titles. The other title gets a note
    // of its own with a copy of that text, under id 2, and so neither title is lost.
    QTest::newRow("both changed the title of a note")
        << with({{group("Index.txt"), "1:milk\r\n"},
                 {group("1"), body("list")},
                 {group("Index" + kKeptFromTwo + ".txt"), "1:oat milk\r\n"}})
        << with({{group("Index.txt"), "1:milk\r\n2:oat milk\r\n"},
                 {group("1"), body("list")},
                 {group("2"), body("list")}})
        << QStringList{"\"oat milk\" (Default)"} << QStringList{"milk: oat milk"};
    // The index in place has no row 3, yet the body 3 is there: the note was edited on the other
    // computer. Its row comes back from the index's copy under the same id, as nothing else uses
    // it.
    QTest::newRow("deleted here, changed there")
        << with({{group("Index.txt"), "1:one\r\n"},
                 {group("1"), body("one")},
                 {group("3"), body("edited")},
                 {group("Index" + kKeptFromOne + ".txt"), "1:one\r\n3:three edited\r\n"}})
        << with({{group("Index.txt"), "1:one\r\n3:three edited\r\n"},
                 {group("1"), body("one")},
                 {group("3"), body("edited")}})
        << QStringList{"\"three edited\" (Default)"} << QStringList();
    // The index's copy has a row 3 but no body lies under that id, which means the note was
    // deleted. Its row must not come back, or the deletion would be undone by the merge.
    QTest::newRow("deleted here, unchanged there")
        << with({{group("Index.txt"), "1:one\r\n4:new\r\n"},
                 {group("1"), body("one")},
                 {group("4"), body("new")},
                 {group("Index" + kKeptFromOne + ".txt"), "1:one\r\n3:three\r\n"}})
        << with({{group("Index.txt"), "1:one\r\n4:new\r\n"},
                 {group("1"), body("one")},
                 {group("4"), body("new")}})
        << QStringList() << QStringList();
    // The same rule applied to the index in place: row 2 has no body and goes, while row 4 has one
    // and stays although the copy does not list it.
    QTest::newRow("deleted there, added here")
        << with({{group("Index.txt"), "1:one\r\n2:two\r\n4:new\r\n"},
                 {group("1"), body("one")},
                 {group("4"), body("new")},
                 {group("Index" + kKeptFromOne + ".txt"), "1:one\r\n"}})
        << with({{group("Index.txt"), "1:one\r\n4:new\r\n"},
                 {group("1"), body("one")},
                 {group("4"), body("new")}})
        << QStringList() << QStringList();
    // Ids 4 and 5 are taken by other notes, so A4 and A5 get new ones. Counting starts above 6,
    // since that body is there already and its note keeps its id: the new ids are 7 and 8. The
    // added rows keep the order of the index's copy, which is why 6 comes last.
    QTest::newRow("both added several notes")
        << with({{group("Index.txt"), "1:one\r\n4:B4\r\n5:B5\r\n"},
                 {group("1"), body("one")},
                 {group("4"), body("B4")},
                 {group("5"), body("B5")},
                 {group("6"), body("A6")},
                 {group("Index" + kKeptFromTwo + ".txt"), "1:one\r\n4:A4\r\n5:A5\r\n6:A6\r\n"},
                 {group("4" + kKeptFromTwo), body("A4")},
                 {group("5" + kKeptFromTwo), body("A5")}})
        << with({{group("Index.txt"), "1:one\r\n4:B4\r\n5:B5\r\n7:A4\r\n8:A5\r\n6:A6\r\n"},
                 {group("1"), body("one")},
                 {group("4"), body("B4")},
                 {group("5"), body("B5")},
                 {group("6"), body("A6")},
                 {group("7"), body("A4")},
                 {group("8"), body("A5")}})
        << QStringList{"\"A4\" (Default)", "\"A5\" (Default)", "\"A6\" (Default)"} << QStringList();
    // Equal bytes mean there is nothing to keep: the copy is deleted and no note is added or
    // reported.
    QTest::newRow("a body's copy that holds the same text")
        << with({{group("Index.txt"), "1:one\r\n"},
                 {group("1"), body("same")},
                 {group("1" + kKeptFromTwo), body("same")}})
        << with({{group("Index.txt"), "1:one\r\n"}, {group("1"), body("same")}}) << QStringList()
        << QStringList();
    // These names carry no device, so there is nothing in them to show which computer's files were
    // kept. The body's copy is paired with the row of the index's copy, "A", and moves to id 3.
    QTest::newRow("Nextcloud")
        << with({{group("Index.txt"), "1:one\r\n2:B\r\n"},
                 {group("1"), body("one")},
                 {group("2"), body("from two")},
                 {group("Index (conflicted copy 2026-12-16 134720).txt"), "1:one\r\n2:A\r\n"},
                 {group("2 (conflicted copy 2026-12-16 134720)"), body("from one")}})
        << with({{group("Index.txt"), "1:one\r\n2:B\r\n3:A\r\n"},
                 {group("1"), body("one")},
                 {group("2"), body("from two")},
                 {group("3"), body("from one")}})
        << QStringList{"\"A\" (Default)"} << QStringList();
    // The name gives no time of day, so the title shows 00:00.
    QTest::newRow("Dropbox")
        << with({{group("Index.txt"), "1:milk\r\n"},
                 {group("1"), body("mine")},
                 {group("1 (Anna's conflicted copy 2026-12-16)"), body("Anna's")}})
        << with({{group("Index.txt"), "1:milk\r\n2:milk (conflict 2026-12-16 00:00)\r\n"},
                 {group("1"), body("mine")},
                 {group("2"), body("Anna's")}})
        << QStringList{"\"milk (conflict 2026-12-16 00:00)\" (Default)"}
        << QStringList{"milk: milk (conflict 2026-12-16 00:00)"};
    // The seconds of 08:09:10 are left out of the title.
    QTest::newRow("older ownCloud")
        << with({{group("Index.txt"), "1:milk\r\n"},
                 {group("1"), body("mine")},
                 {group("1_conflict-20261216-080910"), body("theirs")}})
        << with({{group("Index.txt"), "1:milk\r\n2:milk (conflict 2026-12-16 08:09)\r\n"},
                 {group("1"), body("mine")},
                 {group("2"), body("theirs")}})
        << QStringList{"\"milk (conflict 2026-12-16 08:09)\" (Default)"}
        << QStringList{"milk: milk (conflict 2026-12-16 08:09)"};
    // The note of id 3 was deleted here and "shopping" took its id; there the old note was
    // changed. Each version keeps its own title, whichever computer's files were kept.
    QTest::newRow("an id reused here, the old note changed there")
        << with({{group("Index.txt"), "1:one\r\n3:shopping\r\n"},
                 {group("1"), body("one")},
                 {group("3"), body("eggs")},
                 {group("Index" + kKeptFromOne + ".txt"), "1:one\r\n3:three\r\n"},
                 {group("3" + kKeptFromOne), body("old private text")}})
        << with({{group("Index.txt"), "1:one\r\n3:shopping\r\n4:three\r\n"},
                 {group("1"), body("one")},
                 {group("3"), body("eggs")},
                 {group("4"), body("old private text")}})
        << QStringList{"\"three\" (Default)"} << QStringList();
    // The index in place is ONE's and the body in place is TWO's, as the two suffixes tell. So the
    // body "old private text" belongs to the title "three" in the index's copy, and "eggs" to
    // "shopping". The titles change places: id 3 becomes "three" and "shopping" moves to id 4.
    // Pairing by place alone would put the old text under the wrong title.
    QTest::newRow("an id reused here, index and body kept from different computers")
        << with({{group("Index.txt"), "1:one\r\n3:shopping\r\n"},
                 {group("1"), body("one")},
                 {group("3"), body("old private text")},
                 {group("Index" + kKeptFromOne + ".txt"), "1:one\r\n3:three\r\n"},
                 {group("3" + kKeptFromTwo), body("eggs")}})
        << with({{group("Index.txt"), "1:one\r\n3:three\r\n4:shopping\r\n"},
                 {group("1"), body("one")},
                 {group("3"), body("old private text")},
                 {group("4"), body("eggs")}})
        << QStringList{"\"shopping\" (Default)"} << QStringList();
    // No index has a row for id 9, so the title is made from the text and the time of the copy.
    // The note gets the next id after 1 instead of keeping 9, and it is not reported as a version
    // because there is no note it could be a version of.
    QTest::newRow("a body's copy of an id no note has")
        << with({{group("Index.txt"), "1:one\r\n"},
                 {group("1"), body("one")},
                 {group("9" + kKeptFromTwo), body("nine")}})
        << with({{group("Index.txt"), "1:one\r\n2:nine (conflict 2026-12-16 13:47)\r\n"},
                 {group("1"), body("one")},
                 {group("2"), body("nine")}})
        << QStringList{"\"nine (conflict 2026-12-16 13:47)\" (Default)"} << QStringList();
    // What an engine names when a copy itself conflicts, or drops the index's extension.
    QTest::newRow("a copy of a body's copy")
        << with({{group("Index.txt"), "1:milk\r\n"},
                 {group("1"), body("mine")},
                 {group("1" + kKeptFromTwo + ".sync-conflict-20261217-080000-ONEONEO"),
                  body("theirs")}})
        << with({{group("Index.txt"), "1:milk\r\n2:milk (conflict 2026-12-17 08:00)\r\n"},
                 {group("1"), body("mine")},
                 {group("2"), body("theirs")}})
        << QStringList{"\"milk (conflict 2026-12-17 08:00)\" (Default)"}
        << QStringList{"milk: milk (conflict 2026-12-17 08:00)"};
    // Two copies of one index are merged in one run. "C new" keeps id 5, where its body lies; "A
    // new" finds 4 taken by "B new" and gets 6, above the 5 that is now in use as well.
    QTest::newRow("copies of copies of the index, one without extension")
        << with({{group("Index.txt"), "1:one\r\n4:B new\r\n"},
                 {group("1"), body("one")},
                 {group("4"), body("from two")},
                 {group("Index" + kKeptFromOne + kKeptFromTwo + ".txt"), "1:one\r\n4:A new\r\n"},
                 {group("4" + kKeptFromTwo), body("from one")},
                 {group("Index" + kKeptFromOne), "1:one\r\n5:C new\r\n"},
                 {group("5"), body("from three")}})
        << with({{group("Index.txt"), "1:one\r\n4:B new\r\n5:C new\r\n6:A new\r\n"},
                 {group("1"), body("one")},
                 {group("4"), body("from two")},
                 {group("5"), body("from three")},
                 {group("6"), body("from one")}})
        << QStringList{"\"C new\" (Default)", "\"A new\" (Default)"} << QStringList();
}

// Runs the merge three times on one folder: with the copies, again once they are gone, and again
// after they have been put back. The result on disk has to be the same each time.
void TestConflictMerge::groupCopies() {
    QFETCH(Files, before);
    QFETCH(Files, after);
    QFETCH(QStringList, added);
    QFETCH(QStringList, versions);
    TestFolder folder;
    writeFiles(folder, before);
    QList<double> progress;
    // The callback's return value says whether to go on, so returning true lets the merge run to
    // its end; stoppedMergeWritesNothing covers the other answer.
    const MergeReport report = mergeConflictCopies(findCopies(folder), [&](double done) {
        progress << done;
        return true;
    });
    QCOMPARE(filesOf(folder), after);
    QCOMPARE(report.notes, added);
    // Progress may repeat a value but must not fall back. The last value has to be 1, so the merge
    // must have called back at least once.
    QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
    QCOMPARE(progress.last(), 1.0);
    QStringList keptVersions;
    // The report names notes by title, not by id. Each pair is turned into the "note: other
    // version" form of the column.
    for (const KeptVersion& version : report.versions) {
        QCOMPARE(version.group, QString("Default"));
        keptVersions << version.note + ": " + version.kept;
    }
    QCOMPARE(keptVersions, versions);
    QVERIFY(report.unmerged.isEmpty());
    QVERIFY(!report.lookAgain);
    // Merged once: nothing is left to merge.
    QVERIFY(mergeConflictCopies(findCopies(folder)).isEmpty());
    QCOMPARE(filesOf(folder), after);
    // The copies still there once merged, as when the merge was cut short before it deleted
    // them, or when the other computer's merge came first: they add nothing twice.
    for (auto file = before.cbegin(); file != before.cend(); ++file) {
        // The copies alone are written back, beside the notes already merged. The merge must know
        // their texts again: with "theirs" already in note 3, the copy of note 1 must not become a
        // note 4.
        if (mayBeConflictCopy(file.key()))
            folder.write(file.key(), file.value());
    }
    QCOMPARE(mergeConflictCopies(findCopies(folder)).notes, QStringList());
    QCOMPARE(filesOf(folder), after);
    // A note changed on both computers holds the other text among its versions too, once
    // however often the copies came: unless that text is its own.
    const NArray rows = ReadNotesIndex("Default");
    for (const KeptVersion& version : report.versions) {
        // The ids come from the merged index, since the report has titles only and the new note's
        // id was chosen during the merge.
        const QString id = idOf(rows, version.note);
        const QByteArray other = folder.read(group(idOf(rows, version.kept)));
        const int kept = int(versionTexts(folder, id).count(other));
        // "milk" and "oat milk" share the text "list", so no version is expected there. Where
        // "mine" met "theirs", "theirs" must be found exactly once, even though its copy has been
        // merged twice by now.
        QCOMPARE(kept, folder.read(group(id)) == other ? 0 : 1);
    }
}

void TestConflictMerge::copiesThatCannotBeMerged() {
    TestFolder folder;
    // "bought bread" has no id before a colon, so it is not a row of an index. One such line is
    // enough to leave the whole copy as it is, including the row that could be read.
    const QString notAnIndex = group("Index" + kKeptFromTwo + ".txt");
    // Not the store's: the user's own file, and what Syncthing writes while it fetches a copy.
    const QString someoneElses = group("todo" + kKeptFromTwo + ".txt");
    const QString fetching = group(".syncthing.4" + kKeptFromTwo + ".tmp");
    // Named like the copy of a note's body but a folder, which has no text to make a note from.
    // The file in it shows whether the merge leaves its contents alone.
    const QString aFolder = group("2" + kKeptFromTwo);
    writeFiles(folder, {{"Notes/Index.txt", "Default\r\n"},
                        {group("Index.txt"), "1:one\r\n"},
                        {group("1"), body("one")},
                        {notAnIndex, "1:one\r\nbought bread\r\n"},
                        {someoneElses, "a list"},
                        {fetching, body("part")},
                        {aFolder + "/inside", "x"}});
    const Files before = filesOf(folder);
    const MergeReport report = mergeConflictCopies(findCopies(folder));
    QCOMPARE(filesOf(folder), before);
    QStringList named;
    // The report gives paths with the platform's own separators. They are turned back to slashes
    // and cut to the program folder so that one expectation holds on Windows and elsewhere.
    for (const Unmerged& copy : report.unmerged)
        named << QDir::fromNativeSeparators(copy.path).mid(folder.dir.path().size() + 1) + " " +
                     copy.reason;
    // Two of the four files are reported. The user's own file and the one being fetched are left
    // in place without a word, as they are not copies of anything in the store.
    QStringList expected{aFolder + " it is a folder", notAnIndex + " its line 2 is not a note"};
    // Both lists are sorted because the order of the report is not what is tested here.
    named.sort();
    expected.sort();
    QCOMPARE(named, expected);
}

// A name whose date is none: the note is titled with the time the file was written, which the
// engine carries to every computer, in the same fields on each.
void TestConflictMerge::copyWithoutATime() {
    TestFolder folder;
    // 20261399 would be day 99 of month 13, so the name is taken for a copy of note 1 but gives no
    // time for the title.
    const QString copy = group("1.sync-conflict-20261399-121237-TWOTWOT");
    writeFiles(folder, {{"Notes/Index.txt", "Default\r\n"},
                        {group("Index.txt"), "1:milk\r\n"},
                        {group("1"), body("mine")},
                        {copy, body("theirs")}});
    QFile file(folder.path(copy));
    // setFileTime works on an open file only. Nothing is written through it, so the contents stay
    // the same and only the time changes.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 16), QTime(10, 20), Qt::UTC),
                             QFileDevice::FileModificationTime));
    // Closed before the merge, which has to read the copy and then delete it; Windows may refuse
    // to delete a file that is still open.
    file.close();
    const MergeReport report = mergeConflictCopies(findCopies(folder));
    QVERIFY(report.unmerged.isEmpty());
    // The time was set as 10:20 UTC and the title says 10:20 whatever the local time zone. With
    // local time, two computers in different zones would give the same note different titles.
    QCOMPARE(folder.read(group("Index.txt")),
             QByteArray("1:milk\r\n2:milk (conflict 2026-12-16 10:20)\r\n"));
}

// A copy of the root index made a moment ago, beside a group whose folder the engine has not
// brought yet: deciding now would drop the group, and the other computer, which has the folder,
// would keep it. The copy waits until the folder is there.
void TestConflictMerge::rootCopyWaitsForTheEngine() {
    TestFolder folder;
    // The copy's name is built from the present moment, since the wait depends on how recent the
    // copy is; a fixed date would not test it.
    const QDateTime now = QDateTime::currentDateTime();
    const QString copy =
        "Notes/Index.sync-conflict-" + now.toString("yyyyMMdd-HHmmss") + "-TWOTWOT.txt";
    // "Home" is in the index but has no folder, which is the same picture a removed group gives.
    // "Work" has its folder and is in the copy alone.
    const Files before{{"Notes/Index.txt", "Default\r\nHome\r\n"},
                       {copy, "Default\r\nWork\r\n"},
                       {"Notes/Default", "<folder>"},
                       {"Notes/Work", "<folder>"}};
    writeFiles(folder, before);
    MergeReport report = mergeConflictCopies(findCopies(folder));
    QVERIFY(report.rootWaits);
    // Waiting means that nothing is written, not even the row for "Work", whose folder is there
    // already.
    QCOMPARE(filesOf(folder), before);

    // The folder's arrival alone ends the wait: the copy is still as recent as before, and now the
    // merge adds "Work" and deletes the copy.
    QVERIFY(QDir().mkpath(folder.path("Notes/Home")));
    report = mergeConflictCopies(findCopies(folder));
    QVERIFY(!report.rootWaits);
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nHome\r\nWork\r\n"));
    QVERIFY(!QFile::exists(folder.path(copy)));
}

// The program ends while a merge runs: it stops before it writes, and the copies stay whole for
// the next start.
void TestConflictMerge::stoppedMergeWritesNothing() {
    TestFolder folder;
    writeFiles(folder, {{"Notes/Index.txt", "Default\r\n"},
                        {group("Index.txt"), "1:one\r\n4:B new\r\n"},
                        {group("1"), body("one")},
                        {group("4"), body("from two")},
                        {group("Index" + kKeptFromTwo + ".txt"), "1:one\r\n4:A new\r\n"},
                        {group("4" + kKeptFromTwo), body("from one")}});
    const Files before = filesOf(folder);
    // The callback asks to stop as soon as half of the work is reported. Nothing may have been
    // written by then, which the comparison of the files below checks.
    const MergeReport report =
        mergeConflictCopies(findCopies(folder), [](double done) { return done < 0.5; });
    QVERIFY(report.stopped);
    QCOMPARE(filesOf(folder), before);
    // A second merge without a callback starts from the untouched copies and ends as if there had
    // been no stop: "A new" gets id 5 because "B new" holds 4.
    QVERIFY(!mergeConflictCopies(findCopies(folder)).stopped);
    QCOMPARE(folder.read(group("Index.txt")), QByteArray("1:one\r\n4:B new\r\n5:A new\r\n"));
}

// The root index cannot be read: the merge says why, touches nothing, and leaves the copies for
// a merge once it can be read.
void TestConflictMerge::mergeThatCannotBegin() {
    TestFolder folder;
    // Writing a file below Notes/Index.txt makes the index itself a folder, so it cannot be opened
    // as a file, on any platform and whatever the user's rights.
    writeFiles(folder, {{"Notes/Index.txt/inside", "x"},
                        {"Notes/Index" + kKeptFromTwo + ".txt", "Default\r\nWork\r\n"},
                        {group("Index.txt"), "1:one\r\n"},
                        {group("1"), body("one")},
                        {group("1" + kKeptFromTwo), body("theirs")}});
    // Filled in by hand because findCopies takes the groups from the root index, which cannot be
    // read here, and so would not find the copy in Default.
    FoundCopies found;
    found.root << "Index" + kKeptFromTwo + ".txt";
    found.groups["Default"] << "1" + kKeptFromTwo;
    const Files before = filesOf(folder);
    const MergeReport report = mergeConflictCopies(found);
    QVERIFY2(report.failure.contains("Index.txt"), qPrintable(report.failure));
    // The report counts as empty although failure is set, so a caller has to look at failure as
    // well before it takes an empty report to mean that there was nothing to merge.
    QVERIFY(report.isEmpty());
    QCOMPARE(filesOf(folder), before);
}

// The column groups holds the groups brought back because their folder still had notes, and joined
// the folders whose notes were moved into another, as "from into to". Groups that merely come from
// the index's copy are in neither.
void TestConflictMerge::rootCopies_data() {
    QTest::addColumn<Files>("before");
    QTest::addColumn<Files>("after");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("joined");

    const QString rootCopy = "Notes/Index" + kKeptFromTwo + ".txt";
    // Both new groups have a folder, so both stay: first those of the index in place, then what
    // the copy adds.
    QTest::newRow("both added a group") << Files{{"Notes/Index.txt", "Default\r\nHome\r\n"},
                                                 {rootCopy, "Default\r\nWork\r\n"},
                                                 {"Notes/Default", "<folder>"},
                                                 {"Notes/Home", "<folder>"},
                                                 {"Notes/Work", "<folder>"}}
                                        << Files{{"Notes/Index.txt", "Default\r\nHome\r\nWork\r\n"},
                                                 {"Notes/Default", "<folder>"},
                                                 {"Notes/Home", "<folder>"},
                                                 {"Notes/Work", "<folder>"}}
                                        << QStringList() << QStringList();
    // The second suffix comes after ".txt", so the name has the extension in its middle and none
    // at its end. It still has to be taken for a copy of the root index.
    QTest::newRow("a copy of a copy, without extension")
        << Files{{"Notes/Index.txt", "Default\r\nHome\r\n"},
                 {rootCopy + kKeptFromOne, "Default\r\nWork\r\n"},
                 {"Notes/Default", "<folder>"},
                 {"Notes/Home", "<folder>"},
                 {"Notes/Work", "<folder>"}}
        << Files{{"Notes/Index.txt", "Default\r\nHome\r\nWork\r\n"},
                 {"Notes/Default", "<folder>"},
                 {"Notes/Home", "<folder>"},
                 {"Notes/Work", "<folder>"}}
        << QStringList() << QStringList();
    // "Old" and "Gone" have no folder and are dropped, the one from the index in place and the
    // other from the copy. The copy is not stamped with the present moment as in
    // rootCopyWaitsForTheEngine, so a missing folder counts as a removal.
    QTest::newRow("a group removed here, and one removed there")
        << Files{{"Notes/Index.txt", "Default\r\nOld\r\nNew\r\n"},
                 {rootCopy, "Default\r\nGone\r\n"},
                 {"Notes/Default", "<folder>"},
                 {"Notes/New", "<folder>"}}
        << Files{{"Notes/Index.txt", "Default\r\nNew\r\n"},
                 {"Notes/Default", "<folder>"},
                 {"Notes/New", "<folder>"}}
        << QStringList() << QStringList();
    // There is no conflict copy here; the merge works from the folders that the root index does
    // not list. "Work" has bodies and comes back, without row 2, whose body is gone. "Empty" has a
    // row but no body and .stfolder has no index, so both are left as they are and stay out of the
    // root index.
    QTest::newRow("a group removed while a note was added to it")
        << Files{{"Notes/Index.txt", "Default\r\n"},
                 {"Notes/Default", "<folder>"},
                 {"Notes/Work/Index.txt", "1:kept\r\n2:deleted with the group\r\n3:added\r\n"},
                 {"Notes/Work/1", body("kept")},
                 {"Notes/Work/3", body("added")},
                 {"Notes/.stfolder", "<folder>"},
                 {"Notes/Empty/Index.txt", "1:no body\r\n"}}
        << Files{{"Notes/Index.txt", "Default\r\nWork\r\n"},
                 {"Notes/Default", "<folder>"},
                 {"Notes/Work/Index.txt", "1:kept\r\n3:added\r\n"},
                 {"Notes/Work/1", body("kept")},
                 {"Notes/Work/3", body("added")},
                 {"Notes/.stfolder", "<folder>"},
                 {"Notes/Empty/Index.txt", "1:no body\r\n"}}
        << QStringList{"Work"} << QStringList();
#ifndef Q_OS_WIN
    // Two folders whose names differ in letter case alone, as a case-sensitive file system holds
    // them; on NTFS they are one folder.
    QTest::newRow("two names of one folder in the root index")
        << Files{{"Notes/Index.txt", "Default\r\nWork\r\nwork\r\n"},
                 {"Notes/Default", "<folder>"},
                 {"Notes/Work/Index.txt", "1:a\r\n"},
                 {"Notes/Work/1", body("a")},
                 {"Notes/work/Index.txt", "1:b\r\n2:no body\r\n"},
                 {"Notes/work/1", body("b")}}
        << Files{{"Notes/Index.txt", "Default\r\nWork\r\n"},
                 {"Notes/Default", "<folder>"},
                 {"Notes/Work/Index.txt", "1:a\r\n2:b\r\n"},
                 {"Notes/Work/1", body("a")},
                 {"Notes/Work/2", body("b")}}
        << QStringList() << QStringList{"\"work\" into \"Work\""};
    // The spelling in the index in place wins, so the notes of "Work" move into "work". Note b
    // keeps id 1 there and a, which had 1 as well, gets 2. Then the folder "Work" is gone and a
    // single row remains.
    QTest::newRow("both added a group of one folder")
        << Files{{"Notes/Index.txt", "Default\r\nwork\r\n"},
                 {rootCopy, "Default\r\nWork\r\n"},
                 {"Notes/Default", "<folder>"},
                 {"Notes/Work/Index.txt", "1:a\r\n"},
                 {"Notes/Work/1", body("a")},
                 {"Notes/work/Index.txt", "1:b\r\n"},
                 {"Notes/work/1", body("b")}}
        << Files{{"Notes/Index.txt", "Default\r\nwork\r\n"},
                 {"Notes/Default", "<folder>"},
                 {"Notes/work/Index.txt", "1:b\r\n2:a\r\n"},
                 {"Notes/work/1", body("b")},
                 {"Notes/work/2", body("a")}}
        << QStringList() << QStringList{"\"Work\" into \"work\""};
#endif
}

// Checks the root index and the group folders together, then merges again to see that the first
// merge left nothing to do.
void TestConflictMerge::rootCopies() {
    QFETCH(Files, before);
    QFETCH(Files, after);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, joined);
    TestFolder folder;
    writeFiles(folder, before);
    const MergeReport report = mergeConflictCopies(findCopies(folder));
    QCOMPARE(filesOf(folder), after);
    QCOMPARE(report.groups, groups);
    QCOMPARE(report.joined, joined);
    QVERIFY(report.notes.isEmpty()); // joined notes were not changed elsewhere
    QVERIFY(report.unmerged.isEmpty());
    // After joining or bringing back a group, the next look through the folders must not find the
    // same work again, or each start would report it anew.
    QVERIFY(mergeConflictCopies(findCopies(folder)).isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file included below is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConflictMerge)
#include "tst_conflictmerge.moc"
