// The window of deleted notes, driven by real key events.
#include "focusedwindow.h"
#include "scriptedprompts.h"
#include "store/indexfiles.h"
#include "store/trash.h"
#include "testfolder.h"
#include "ui/main/deletednotes.h"
#include "ui/main/main.h"
#include "windowhelpers.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
// The UTF-8 byte order mark. The bodies written below begin with it, and the previews are compared
// without it.
const QByteArray kMark = "\xEF\xBB\xBF";
// A fixed time in UTC, so the order of the entries and the text of the date column follow from the
// test data and not from the clock.
const QDateTime kMonday(QDate(2027, 1, 4), QTime(9, 0), Qt::UTC);

// The groups Default and Work; Work holds 1:plan, 2:budget, 3:minutes with their bodies.
void writeStore(const TestFolder& folder) {
    writeGroups(folder, {"Default", "Work"});
    folder.write("Notes/Work/Index.txt", "1:plan\r\n2:budget\r\n3:minutes\r\n");
    folder.write("Notes/Work/1", kMark + "plan\r\nfirst the roof");
    folder.write("Notes/Work/2", kMark + "budget\r\n1200 a month");
    folder.write("Notes/Work/3", kMark + "minutes\r\nnone taken");
}

// Deletes notes of Work as the program does: the bodies into the trash, then the rows out of
// its index. Each note goes an hour after the one before, so the last given is the newest.
void deleteFromWork(const QStringList& ids) {
    // Read once, before anything moves: these rows give both the titles for the trash and the rows
    // that stay.
    const NArray rows = ReadNotesIndex("Work");
    for (int i = 0; i < ids.size(); ++i) {
        QString title;
        for (qsizetype row = 0; row < rows.size(); ++row) {
            if (rows.id(row) == ids[i])
                title = rows.title(row).toString();
        }
        // One call for each note, because the time of deletion is given per call. For {"1", "3"}
        // note 1 goes at 9:00 and note 3 at 10:00, so 3 is listed first.
        const QList<TrashedBody> trashed =
            TrashNotes("Work", {{ids[i], title}}, kMonday.addSecs(3600 * i));
        // A failed QCOMPARE returns from this helper, not from the test that called it. The index
        // is then left as it was, and the calling test runs on, already marked as failed.
        QCOMPARE(trashed.constFirst().outcome, TrashedBody::Outcome::Trashed);
    }
    // The rows that stay keep their order: deleting {"1", "2"} leaves "3:minutes", and the restore
    // tests count on that row being first in the index.
    NArray remaining;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (!ids.contains(rows.id(row).toString()))
            remaining.append(rows.id(row), rows.title(row));
    }
    WriteNotesIndex("Work", remaining);
}

// A trash entry is two files of one name, the body without an extension and its record with
// ".txt", so the tests expect twice as many files as entries.
QStringList trashFiles(const TestFolder& folder) {
    return QDir(folder.path("Notes/ trash")).entryList(QDir::Files | QDir::Hidden);
}

// Reads the view's own model from the top down, so the order is the one on screen. Column 0 is the
// title and column 1 the group; an entry without a group ends in " in ".
QStringList shownEntries(const DeletedNotes& window) {
    QStringList rows;
    const QAbstractItemModel* model = window.list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append(model->index(row, 0).data().toString() + " in " +
                    model->index(row, 1).data().toString());
    return rows;
}

// Takes key names separated by spaces and sends them in turn: "Shift+Down Enter" is two clicks,
// the first with a modifier. "Enter" is read as Qt::Key_Enter, the keypad's key, and not as
// Key_Return.
void press(QWidget* widget, const QString& keys) {
    for (const QString& key : keys.split(' ', Qt::SkipEmptyParts)) {
        const QKeyCombination combination = QKeySequence(key)[0];
        QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
    }
}

// Opens the window from the main window's File menu entry and runs steps on it while it is
// open; the window is closed afterwards whatever the steps did.
void withWindowOpen(TQuilloryMF& main, const std::function<void(DeletedNotes&)>& steps) {
    bool ran = false;
    // Queued before the menu entry is triggered, because trigger() does not come back until the
    // modal window closes. The timer fires inside the window's own event loop, and the steps run
    // there.
    QTimer::singleShot(0, &main, [&] {
        auto* window = qobject_cast<DeletedNotes*>(QApplication::activeModalWidget());
        // Focus and key events depend on the window being active, which may come a moment after it
        // is shown.
        if (window && QTest::qWaitFor([&] { return QApplication::activeWindow() == window; })) {
            ran = true;
            steps(*window);
            // The steps may have closed it already, with Escape for example. If they did not, it
            // has to be closed here, or trigger() would never return.
            if (window->isVisible())
                window->reject();
        }
    });
    main.DeletedNotes1->trigger();
    // Fails when no window of deleted notes came up or it never became active, since the steps
    // were then skipped without a word.
    QVERIFY(ran);
}

// A dialog of its own over the loaded groups, the active one being Default.
struct OpenWindow {
    // Create this after the test's files are in place, as the groups are read from them here. The
    // members are built before this body runs, so the window already exists when the groups are
    // set, but it is not shown until they are.
    OpenWindow() {
        Groups = ReadGroupsIndex(&GroupsStamp);
        ActiveGroup = 0;
        window.show();
        window.activateWindow();
        // Ends the whole run. A QVERIFY would only leave the constructor, and the test would go on
        // sending keys to a window that is not active.
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the window of deleted notes did not come up");
    }
    // Declared before the window so that the counter exists before the callback can use it and is
    // destroyed after the window. The callback is expected once for a restore, even of two notes,
    // and not at all after a removal or a failed restore.
    int restoredCalls = 0;
    DeletedNotes window{nullptr, [this] { ++restoredCalls; }};
};
} // namespace

class TestDeletedNotes : public QObject {
    Q_OBJECT

private slots:
    void opensFromTheMenuNewestFirst();
    void showsTheSelectedNotesText();
    void restores_data();
    void restores();
    void restoreShowsInTheMainList();
    void removesForGoodAfterTheQuestion_data();
    void removesForGoodAfterTheQuestion();
    void recordNamesTheGroupInOtherLettersAndAnIdOfZeros();
    void damagedEntryIsShownAndRestorable();
    void failedRestoreNamesTheFileAndKeepsTheEntry();
};

void TestDeletedNotes::opensFromTheMenuNewestFirst() {
    TestFolder folder;
    writeStore(folder);
    deleteFromWork({"1", "3"});
    ScriptedPrompts prompts;
    TQuilloryMF main;
    showFocused(main);
    // Gathered while the window is open and compared once it is closed: a failed check inside the
    // lambda would leave only the lambda.
    QStringList rows;
    bool listFocused = false;
    QString deleted;
    withWindowOpen(main, [&](DeletedNotes& window) {
        rows = shownEntries(window);
        listFocused = window.list->hasFocus();
        deleted = window.list->model()->index(0, 2).data().toString();
        press(window.list, "Escape");
    });
    QCOMPARE(rows, QStringList({"minutes in Work", "plan in Work"}));
    QVERIFY(listFocused);
    QCOMPARE(deleted,
             QLocale().toString(kMonday.addSecs(3600).toLocalTime(), QLocale::ShortFormat));
    QVERIFY(prompts.shown.isEmpty());
}

void TestDeletedNotes::showsTheSelectedNotesText() {
    TestFolder folder;
    writeStore(folder);
    // A body larger than the look reads: only its start is shown.
    folder.write("Notes/Work/2",
                 kMark + "budget\r\n" + QByteArray(DeletedNotes::kPreviewBytes, 'x'));
    deleteFromWork({"1", "2"});
    OpenWindow open;
    QCOMPARE(open.window.preview->toPlainText().left(6), QString("budget"));
    // The whole body would show as kPreviewBytes + 7 characters, "budget", a line break and the
    // x's, so a shorter text proves that it was cut.
    QVERIFY(open.window.preview->toPlainText().size() < DeletedNotes::kPreviewBytes);
    QVERIFY(open.window.preview->isReadOnly());
    // Home and End have to move between the notes here; a plain QTableView uses them for the first
    // and last column of a row.
    press(open.window.list, "End");
    QCOMPARE(open.window.preview->toPlainText(), QString("plan\nfirst the roof"));
    press(open.window.list, "Home");
    QCOMPARE(open.window.preview->toPlainText().left(6), QString("budget"));
    press(open.window.list, "Down");
    QCOMPARE(open.window.preview->toPlainText(), QString("plan\nfirst the roof"));
}

void TestDeletedNotes::restores_data() {
    QTest::addColumn<QString>("keys");
    // What happened to Work between the delete and the restore.
    QTest::addColumn<QString>("meanwhile");
    // The index expected after the restore. A restored note goes to the end of the index, so
    // "2:budget" follows "3:minutes" although its id is lower.
    QTest::addColumn<QByteArray>("workIndex");
    QTest::addColumn<QStringList>("bodies");
    QTest::addColumn<QString>("told");
    QTest::newRow("into its group, Enter") << "Enter"
                                           << "" << QByteArray("3:minutes\r\n2:budget\r\n")
                                           << QStringList({"2", "3"}) << "Restored 1 note.";
    QTest::newRow("the Restore button's key") << "Alt+R"
                                              << "" << QByteArray("3:minutes\r\n2:budget\r\n")
                                              << QStringList({"2", "3"}) << "Restored 1 note.";
    // Id 2 belongs to another note by now, so the restored one gets 4, one above the highest id in
    // the group, and the other note keeps its body.
    QTest::newRow("its id taken")
        << "Enter"
        << "id taken" << QByteArray("3:minutes\r\n2:other\r\n4:budget\r\n")
        << QStringList({"2", "3", "4"})
        << "Restored 1 note. Its id was taken: it is note 4 of \"Work\" now.";
    QTest::newRow("its group removed")
        << "Enter"
        << "group removed" << QByteArray("2:budget\r\n") << QStringList({"2"})
        << "Restored 1 note. The group \"Work\" was made again.";
    // The one deleted last comes back last, at the top of the list.
    QTest::newRow("two at once") << "Shift+Down Enter"
                                 << "" << QByteArray("3:minutes\r\n1:plan\r\n2:budget\r\n")
                                 << QStringList({"1", "2", "3"}) << "Restored 2 notes.";
}

void TestDeletedNotes::restores() {
    QFETCH(QString, keys);
    QFETCH(QString, meanwhile);
    QFETCH(QByteArray, workIndex);
    QFETCH(QStringList, bodies);
    QFETCH(QString, told);
    TestFolder folder;
    writeStore(folder);
    deleteFromWork({"1", "2"});
    // Changes the store behind the trash's back, after the delete and before OpenWindow reads the
    // groups.
    if (meanwhile == "id taken") {
        folder.write("Notes/Work/Index.txt", "3:minutes\r\n2:other\r\n");
        folder.write("Notes/Work/2", kMark + "other");
    } else if (meanwhile == "group removed") {
        QDir(folder.path("Notes/Work")).removeRecursively();
        folder.write("Notes/Index.txt", "Default\r\n");
    }
    ScriptedPrompts prompts;
    OpenWindow open;
    QCOMPARE(shownEntries(open.window), QStringList({"budget in Work", "plan in Work"}));
    press(open.window.list, keys);
    // A button's Alt key clicks it a moment later, as a click shows.
    QTRY_COMPARE(folder.read("Notes/Work/Index.txt"), workIndex);
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nWork\r\n"));
    // The pattern takes the bodies, whose names are ids, and leaves out Index.txt.
    QCOMPARE(QDir(folder.path("Notes/Work")).entryList({"[0-9]*"}, QDir::Files), bodies);
    QCOMPARE(open.window.status->text(), told);
    QCOMPARE(open.restoredCalls, 1);
    // Two notes were deleted, so one entry is left after a restore of one and none after a restore
    // of both.
    QCOMPARE(ListTrash().entries.size(), told.startsWith("Restored 2") ? 0 : 1);
    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(open.window.isVisible());
}

void TestDeletedNotes::restoreShowsInTheMainList() {
    TestFolder folder;
    writeStore(folder);
    deleteFromWork({"2"});
    // Makes Work the active group, counting from 0. It has to be written before the main window is
    // created, or the list would not be showing the group that the note returns to.
    folder.write("Quillory.ini", "[General]\r\nActiveGroup=1\r\n");
    ScriptedPrompts prompts;
    TQuilloryMF main;
    showFocused(main);
    // The numbers are places in the index, not ids, and the last row is on top: note 3 is second
    // of the two rows left, so it shows as "2 minutes". Restored at the end, budget becomes number
    // 3 under its old id 2.
    QCOMPARE(shownRows(main), QStringList({"2 minutes", "1 plan"}));
    withWindowOpen(main, [&](DeletedNotes& window) {
        press(window.list, "Enter");
        press(window.list, "Escape");
    });
    QCOMPARE(shownRows(main), QStringList({"3 budget", "2 minutes", "1 plan"}));
    QCOMPARE(folder.read("Notes/Work/2"), kMark + "budget\r\n1200 a month");
    QVERIFY(trashFiles(folder).isEmpty());
    QVERIFY(prompts.shown.isEmpty());
}

void TestDeletedNotes::removesForGoodAfterTheQuestion_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("left");
    const QStringList all{"minutes in Work", "budget in Work", "plan in Work"};
    QTest::newRow("Empty Trash, No")
        << "Alt+E" << false << "Empty the trash? Its 3 deleted notes will be removed for good."
        << all;
    QTest::newRow("Empty Trash, Yes")
        << "Alt+E" << true << "Empty the trash? Its 3 deleted notes will be removed for good."
        << QStringList();
    // The newest entry, minutes, is selected at first, so Down moves to budget and Delete asks
    // about that one alone. With Shift+Down both are selected and only plan is left.
    QTest::newRow("Del, No") << "Down Delete" << false << "Remove 1 deleted note for good?" << all;
    QTest::newRow("Del, Yes") << "Down Delete" << true << "Remove 1 deleted note for good?"
                              << QStringList({"minutes in Work", "plan in Work"});
    QTest::newRow("Del on two, Yes")
        << "Shift+Down Delete" << true << "Remove 2 deleted notes for good?"
        << QStringList({"plan in Work"});
}

void TestDeletedNotes::removesForGoodAfterTheQuestion() {
    QFETCH(QString, keys);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, left);
    TestFolder folder;
    writeStore(folder);
    deleteFromWork({"1", "2", "3"});
    ScriptedPrompts prompts;
    // The answer has to be waiting before the keys are pressed, because the question comes up
    // while they are handled.
    prompts.confirmations = {answer};
    OpenWindow open;
    press(open.window.list, keys);
    // Alt+E clicks its button a moment later, so the question is waited for; Delete has asked by
    // the time press() returns.
    QTRY_COMPARE(prompts.kinds(), QStringList({"confirm"}));
    QCOMPARE(prompts.shown.constFirst().text, question);
    QCOMPARE(shownEntries(open.window), left);
    QCOMPARE(trashFiles(folder).size(), 2 * left.size());
    QCOMPARE(ListTrash().entries.size(), left.size());
    QCOMPARE(open.restoredCalls, 0);
    // Nothing came back into the group.
    QCOMPARE(folder.read("Notes/Work/Index.txt"), QByteArray());
}

void TestDeletedNotes::recordNamesTheGroupInOtherLettersAndAnIdOfZeros() {
    TestFolder folder;
    writeStore(folder);
    // As another computer's hand might write it: a file system that ignores letter case holds
    // "work" in the folder of Work, and "02" is no id the program gives.
    folder.write("Notes/ trash/20270105-100000-00000000000000aa.txt",
                 "Quillory trash 1\r\ndeleted=2027-01-05T10:00:00.000Z\r\ngroup=work\r\nid=02\r\n"
                 "title=agenda\r\n");
    folder.write("Notes/ trash/20270105-100000-00000000000000aa", kMark + "agenda");
    ScriptedPrompts prompts;
    OpenWindow open;
    press(open.window.list, "Enter");
    // "work" is matched to the group Work, so no second group is added. The id "02" is not taken
    // for 2 either: the note gets the next free id, 4.
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nWork\r\n"));
    QCOMPARE(folder.read("Notes/Work/Index.txt"),
             QByteArray("1:plan\r\n2:budget\r\n3:minutes\r\n4:agenda\r\n"));
    QCOMPARE(folder.read("Notes/Work/4"), kMark + "agenda");
    QVERIFY(prompts.shown.isEmpty());
}

void TestDeletedNotes::damagedEntryIsShownAndRestorable() {
    TestFolder folder;
    writeStore(folder);
    // The record breaks off at its id, with no time, group or title, so the list can only show the
    // entry's file name and an empty group.
    folder.write("Notes/ trash/20270105-100000-00000000000000aa.txt", "Quillory trash 1\r\nid=");
    folder.write("Notes/ trash/20270105-100000-00000000000000aa",
                 kMark + "  found again  \r\nits text");
    ScriptedPrompts prompts;
    prompts.confirmations = {false};
    OpenWindow open;
    QCOMPARE(shownEntries(open.window),
             QStringList({"Damaged entry 20270105-100000-00000000000000aa in "}));
    QVERIFY2(open.window.status->text().contains("20270105-100000-00000000000000aa.txt"),
             qPrintable(open.window.status->text()));
    QCOMPARE(open.window.preview->toPlainText(), QString("  found again  \nits text"));
    // Emptying asks first, and No keeps it.
    press(open.window.list, "Delete");
    QCOMPARE(trashFiles(folder).size(), 2);
    // Restored into the active group, titled by its first line.
    press(open.window.list, "Enter");
    // The title is the first line without the spaces around it, while the body goes back byte for
    // byte, spaces included.
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:found again\r\n"));
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "  found again  \r\nits text");
    QVERIFY(shownEntries(open.window).isEmpty());
    // The one question was Delete's; restoring a damaged entry asks nothing.
    QCOMPARE(prompts.kinds(), QStringList({"confirm"}));
}

void TestDeletedNotes::failedRestoreNamesTheFileAndKeepsTheEntry() {
    TestFolder folder;
    writeStore(folder);
    deleteFromWork({"2"});
    // The group was removed, and a file stands where its folder would be made again.
    QDir(folder.path("Notes/Work")).removeRecursively();
    folder.write("Notes/Index.txt", "Default\r\n");
    folder.write("Notes/Work", "not a folder");
    ScriptedPrompts prompts;
    OpenWindow open;
    press(open.window.list, "Enter");
    QCOMPARE(prompts.kinds(), QStringList({"error"}));
    QVERIFY2(prompts.shown.constFirst().text.contains(folder.path("Notes/Work")),
             qPrintable(prompts.shown.constFirst().text));
    QCOMPARE(shownEntries(open.window), QStringList({"budget in Work"}));
    QCOMPARE(trashFiles(folder).size(), 2);
    // The group is not listed again when its folder cannot be made, so the index names no group
    // without a folder. The entry keeps both its files, and the restore can be tried again.
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\n"));
    QCOMPARE(open.restoredCalls, 0);
}

QTEST_MAIN(TestDeletedNotes)
#include "tst_deletednotes.moc"
