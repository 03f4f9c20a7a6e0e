/*
 * Drives the main window through its menus, toolbar, keys and tray icon, and checks the results in
 * the shown list, in the files of a temporary folder and in the recorded prompts. A typical test
 * fills a TestFolder, queues the answers in ScriptedPrompts, builds the window and only then
 * selects rows and triggers a command. The list shows a group's index in reverse, so row 0 carries
 * the highest display number. Notes, SearchActive, WasMaximized and the other globals outlive a
 * single window, so a test can meet values set by the one before it.
 */
#include "editorrun.h"
#include "platform/profilefile.h"
#include "platform/quit.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "testfolder.h"
#include "ui/main/main.h"
#include "windowhelpers.h"

#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Turns a menu into strings that can be compared in one step: a separator becomes "-" and a
// disabled entry gets " (off)". Text after a tab, as in "View\tEnter", is part of the caption and
// stays in.
QStringList captions(const QMenu* menu) {
    QStringList result;
    for (const QAction* entry : menu->actions())
        result.append(entry->isSeparator() ? "-"
                                           : entry->text() + (entry->isEnabled() ? "" : " (off)"));
    return result;
}

// Positions count from the left: 0 is File, 1 Edit, 2 Settings and 3 Help. Neither the position
// nor the menu pointer is checked, so a wrong number crashes instead of failing.
QMenu* mainMenu(TQuilloryMF& window, int position) {
    return window.menuBar()->actions()[position]->menu();
}

// A group of notes with the given ids and titles "t<id>", each with its body file "b<id>".
void writeGroup(const TestFolder& folder, const QString& group, const QList<int>& ids) {
    // The index keeps the order of ids, one "id:title" line each, ended by CR LF. For {1, 2} the
    // file holds "1:t1" and "2:t2", and the window lists them as "2 t2", "1 t1".
    QByteArray index;
    QDir().mkpath(folder.path("Notes/" + group));
    for (int id : ids) {
        index += QByteArray::number(id) + ":t" + QByteArray::number(id) + "\r\n";
        folder.write("Notes/" + group + "/" + QString::number(id), "b" + QByteArray::number(id));
    }
    folder.write("Notes/" + group + "/Index.txt", index);
}

// Counts the program's ends instead of ending the test.
struct QuitCounter {
    // The handler keeps a pointer to this object, so the counter has to outlive every quit it
    // should count. Tests declare it before the window, which is therefore destroyed first.
    QuitCounter() {
        setQuitHandler([this] { ++quits; });
    }
    // Takes the handler out again, since its pointer to this object is about to become invalid.
    ~QuitCounter() { setQuitHandler(nullptr); }
    int quits = 0;
};
} // namespace

class TestFrame : public QObject {
    Q_OBJECT

private slots:
    void deleteAsksFirst();
    void deleteRowsFourAndTwo();
    void deleteUndoneFromTheEditMenu();
    void deleteDuringSearchRepoints();
    void deleteOfMissingBodyRemovesItsRow();
    void failedIndexWriteKeepsListAndNotes();
    void moveGivesNewIds();
    void moveIntoGroupWithoutIndex();
    void moveDuringSearchRepoints();
    void moveFailuresKeepEveryNote_data();
    void moveFailuresKeepEveryNote();
    void listMenu();
    void rightClickOpensListMenu();
    void listKeys();
    void menuKeysWinInSearchBox();
    void mainMenuCaptions();
    void toolbarShowsItsCommands();
    void trayMenu();
    void trayIconActivation_data();
    void trayIconActivation();
    void closeWithoutTray_data();
    void closeWithoutTray();
    void wasMaximizedSurvivesTheTray();
    void exitCommandsWriteSettings();
    void exitCommandsEndWhenSettingsFail();
    void minimumWidth();
    void aboutBox();
    void exitWhileEditorOpenSavesNothing(); // ends the event loop: keep last
};

void TestFrame::deleteAsksFirst() {
    TestFolder folder;
    writeGroup(folder, "Default", {1, 2});
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // Nothing is selected yet, so the command must return without even asking.
    window.DeleteNote();
    QVERIFY(prompts.shown.isEmpty());
    selectRows(window, {0});
    // The one queued answer is a refusal: the question appears, but neither the row nor the body
    // file may go.
    prompts.confirmations = {false};
    window.btn3->click();
    QCOMPARE(prompts.kinds(), QStringList({"confirm"}));
    QCOMPARE(prompts.shown[0].text, QString("Do you Really want to \n delete selected note(s)?"));
    QCOMPARE(shownRows(window), QStringList({"2 t2", "1 t1"}));
    QVERIFY(folder.exists("Notes/Default/2"));
}

void TestFrame::deleteRowsFourAndTwo() {
    TestFolder folder;
    writeGroup(folder, "Default", {1, 2, 3, 4, 5});
    ScriptedPrompts prompts;
    prompts.confirmations = {true};
    TQuilloryMF window;
    selectRows(window, {1, 3}); // display numbers 4 and 2
    window.DeleteNote();
    // Ids 1, 3 and 5 are left and keep their ids in the index, while the display numbers close up
    // to 1, 2 and 3.
    QCOMPARE(shownRows(window), QStringList({"3 t5", "2 t3", "1 t1"}));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:t1\r\n3:t3\r\n5:t5\r\n"));
    QVERIFY(!folder.exists("Notes/Default/2") && !folder.exists("Notes/Default/4"));
    QCOMPARE(CurrentNumber, 2);
    QCOMPARE(selectedRows(window), QList<int>());
}

// The Edit menu names the step; Undo brings the notes back selected, a failure is told and
// keeps the step for another try.
void TestFrame::deleteUndoneFromTheEditMenu() {
    TestFolder folder;
    writeGroup(folder, "Default", {1, 2, 3, 4, 5});
    ScriptedPrompts prompts;
    prompts.confirmations = {true};
    TQuilloryMF window;
    selectRows(window, {1, 3});
    window.DeleteNote();
    QCOMPARE(captions(mainMenu(window, 1)), QStringList({"&Undo Delete", "&Redo (off)"}));

    // A folder now sits where the group list file belongs, so the path can't be opened as a file
    // and the Undo fails.
    QVERIFY(QFile::rename(folder.path("Notes/Index.txt"), folder.path("Notes/Index.away")));
    QVERIFY(QDir().mkpath(folder.path("Notes/Index.txt")));
    window.Undo1->trigger();
    QCOMPARE(prompts.kinds(), QStringList({"confirm", "error"}));
    // The failed step is still offered for Undo and has not moved over to Redo.
    QCOMPARE(captions(mainMenu(window, 1)), QStringList({"&Undo Delete", "&Redo (off)"}));
    // The folder has to go first, because QFile::rename() doesn't replace something that already
    // has the target name.
    QVERIFY(QDir(folder.path("Notes/Index.txt")).removeRecursively());
    QVERIFY(QFile::rename(folder.path("Notes/Index.away"), folder.path("Notes/Index.txt")));

    window.Undo1->trigger();
    QCOMPARE(shownRows(window), QStringList({"5 t5", "4 t4", "3 t3", "2 t2", "1 t1"}));
    // The notes are back at their old places, so rows 1 and 3 are again numbers 4 and 2, the ones
    // that were deleted.
    QCOMPARE(selectedRows(window), QList<int>({1, 3}));
    QCOMPARE(folder.read("Notes/Default/4"), QByteArray("b4"));
    QCOMPARE(captions(mainMenu(window, 1)), QStringList({"&Undo (off)", "&Redo Delete"}));
    window.Redo1->trigger();
    QCOMPARE(shownRows(window), QStringList({"3 t5", "2 t3", "1 t1"}));
    // The same two prompts as before: neither the second Undo nor the Redo asked for confirmation.
    QCOMPARE(prompts.kinds(), QStringList({"confirm", "error"}));
}

void TestFrame::deleteDuringSearchRepoints() {
    TestFolder folder;
    writeGroup(folder, "Default", {1, 2, 3});
    ScriptedPrompts prompts;
    prompts.confirmations = {true};
    TQuilloryMF window;
    // Each title contains "t", so the search shows every note while the list still goes through
    // the search's mapping from numbers to positions.
    window.btn12->setText("t");
    selectRows(window, {2}); // display number 1: Notes[0]
    window.DeleteNote();
    QCOMPARE(window.btn12->text(), QString("t"));
    QVERIFY(SearchActive);
    QCOMPARE(shownRows(window), QStringList({"2 t3", "1 t2"}));
    // The mapping must be worked out anew after the deletion. Before it, numbers 1, 2, 3 stood for
    // positions 0, 1, 2; merely dropping the first entry would leave number 2 pointing at position
    // 2, past the end of the two notes left.
    QCOMPARE(NotePosition(2), 1);
    QCOMPARE(Notes[NotePosition(2)][0], QString("3"));
    QCOMPARE(Notes[NotePosition(1)][0], QString("2"));
}

void TestFrame::deleteOfMissingBodyRemovesItsRow() {
    TestFolder folder;
    writeGroup(folder, "Default", {1, 2, 3});
    // The index still lists note 2, so its row appears although there is no body to delete.
    QFile::remove(folder.path("Notes/Default/2"));
    ScriptedPrompts prompts;
    prompts.confirmations = {true};
    TQuilloryMF window;
    selectRows(window, {0, 1, 2});
    window.DeleteNote();
    // Only the question was shown: a body that is already gone isn't reported as an error, and its
    // neighbours are deleted as usual.
    QCOMPARE(prompts.kinds(), QStringList({"confirm"}));
    QCOMPARE(shownRows(window), QStringList());
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray());
}

void TestFrame::failedIndexWriteKeepsListAndNotes() {
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    writeGroup(folder, "Default", {1, 2, 3});
    ScriptedPrompts prompts;
    TQuilloryMF window;
    const QString locked = folder.path("Notes/Default");
    // An immutable folder lets no entry be created, renamed or removed in it, even by root.
    // Setting the flag needs privileges and a file system that knows it, hence the skip. The
    // window is built first, so that it loads from a normal folder.
    if (QProcess::execute("chattr", {"+i", locked}) != 0)
        QSKIP("chattr +i is not available here");
    // Clears the flag in its destructor, so this also happens when a failed check returns early.
    // Being declared after folder, it is destroyed before it, and the temporary folder can be
    // changed again by the time its own destructor runs.
    struct Unlock {
        QString folder;
        ~Unlock() { QProcess::execute("chattr", {"-i", folder}); }
    } unlock{locked};
    window.btn12->setText("t");
    // The second round repeats both commands on the same rows, which works only if the first
    // failures left the list as it was. Each round needs a fresh confirmation for its deletion;
    // the move doesn't ask.
    for (int attempt = 0; attempt < 2; ++attempt) {
        selectRows(window, {0, 1});
        prompts.confirmations = {true};
        window.btn3->click();
        window.pm3Popup();
        window.MovetoGroup1->actions()[1]->trigger();
    }
    // Two rounds with one failed delete and one failed move each give four errors.
    QCOMPARE(prompts.kinds().count("error"), 4);
    QVERIFY(SearchActive);
    QVERIFY(prompts.shown.last().text.contains(locked));
    // Notes, the rows, the index and the bodies are compared separately, since a failure halfway
    // could change one of them and leave the others.
    QCOMPARE(Notes, NArray({{"1", "t1"}, {"2", "t2"}, {"3", "t3"}}));
    QCOMPARE(shownRows(window), QStringList({"3 t3", "2 t2", "1 t1"}));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:t1\r\n2:t2\r\n3:t3\r\n"));
    for (const char* body : {"Notes/Default/1", "Notes/Default/2", "Notes/Default/3"})
        QVERIFY(folder.exists(body));
}

void TestFrame::moveGivesNewIds() {
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    writeGroup(folder, "Default", {5, 6, 7});
    writeGroup(folder, "Work", {9, 10});
    TQuilloryMF window;
    selectRows(window, {0, 2}); // ids 7 and 5
    // The popup routine is called before MovetoGroup1 is used, as it prepares the entries for the
    // current groups. Entry 1 is then "Work".
    window.pm3Popup();
    window.MovetoGroup1->actions()[1]->trigger();
    // New ids go on from the target's last id, 10, in the order of the rows and not of the old
    // ids: row 0 is id 7 and becomes 11, row 2 is id 5 and becomes 12. Keeping the old ids could
    // clash with notes already in the target.
    QCOMPARE(folder.read("Notes/Work/Index.txt"),
             QByteArray("9:t9\r\n10:t10\r\n11:t7\r\n12:t5\r\n"));
    QCOMPARE(folder.read("Notes/Work/11"), QByteArray("b7"));
    QCOMPARE(folder.read("Notes/Work/12"), QByteArray("b5"));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("6:t6\r\n"));
    QVERIFY(!folder.exists("Notes/Default/5") && !folder.exists("Notes/Default/7"));
    QCOMPARE(shownRows(window), QStringList({"1 t6"}));

    // Switches the window to "Work", where t5, moved last, is the fourth note and so stands at the
    // top.
    window.pm1->actions()[1]->trigger();
    QCOMPARE(shownRows(window).first(), QString("4 t5"));
}

void TestFrame::moveIntoGroupWithoutIndex() {
    TestFolder folder;
    writeGroups(folder, {"Default", "Empty"});
    writeGroup(folder, "Default", {1});
    TQuilloryMF window;
    selectRows(window, {0});
    window.pm3Popup();
    window.MovetoGroup1->actions()[1]->trigger();
    // With no last id to go on from, numbering starts at 1.
    QCOMPARE(folder.read("Notes/Empty/Index.txt"), QByteArray("1:t1\r\n"));
    QCOMPARE(folder.read("Notes/Empty/1"), QByteArray("b1"));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray());
}

void TestFrame::moveDuringSearchRepoints() {
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    writeGroup(folder, "Default", {1, 2, 3, 4});
    TQuilloryMF window;
    window.btn12->setText("t");
    // Taking out the first note shifts every later one down by one position, so this is the choice
    // that shows a mapping left unchanged.
    selectRows(window, {3}); // display number 1: Notes[0]
    window.pm3Popup();
    window.MovetoGroup1->actions()[1]->trigger();
    QCOMPARE(shownRows(window), QStringList({"3 t4", "2 t3", "1 t2"}));
    // Display numbers start at 1 and ShownNotes at 0. For number 1, for example, both sides must
    // give "t2".
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(Notes[NotePosition(number)][1], ShownNotes[number - 1][1]);
}

void TestFrame::moveFailuresKeepEveryNote_data() {
    QTest::addColumn<QByteArray>("targetIndex");
    QTest::addColumn<bool>("targetFolder");
    // The next id is derived from the last line of the target's index, and "x" gives no number to
    // add to.
    QTest::newRow("last id not a number") << QByteArray("1:a\r\nx:b\r\n") << true;
    QTest::newRow("target group without folder") << QByteArray() << false;
}

void TestFrame::moveFailuresKeepEveryNote() {
    QFETCH(QByteArray, targetIndex);
    QFETCH(bool, targetFolder);
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    writeGroup(folder, "Default", {1, 2});
    if (targetFolder)
        folder.write("Notes/Work/Index.txt", targetIndex);
    else
        QDir().rmdir(folder.path("Notes/Work"));
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // Repeats the setup after the window is built, so that the failure is in place when the move
    // starts whatever the constructor did to the folder. rmdir() removes only an empty folder, so
    // in the row with an index file it leaves "Work" alone.
    QDir().rmdir(folder.path("Notes/Work"));
    if (targetFolder)
        folder.write("Notes/Work/Index.txt", targetIndex);
    selectRows(window, {0, 1});
    window.pm3Popup();
    window.MovetoGroup1->actions()[1]->trigger();
    // One error for the whole move, not one for each of the two notes.
    QCOMPARE(prompts.kinds(), QStringList({"error"}));
    QVERIFY(prompts.shown[0].text.contains("Work"));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:t1\r\n2:t2\r\n"));
    QCOMPARE(folder.read("Notes/Default/1"), QByteArray("b1"));
    QCOMPARE(folder.read("Notes/Default/2"), QByteArray("b2"));
}

void TestFrame::listMenu() {
    TestFolder folder;
    writeGroups(folder, {"Default", "Work", "R&D"});
    writeGroup(folder, "Default", {1, 2});
    TQuilloryMF window;
    selectRows(window, {0});
    window.pm3Popup();
    QCOMPARE(captions(window.pm3),
             QStringList({"View\tEnter", "Delete\tDel", "Move to Group\tCtrl+M"}));
    // The group on display is disabled as a target. The ampersand in "R&D" is doubled because a
    // single one in an action's text marks the shortcut letter and wouldn't be shown.
    QCOMPARE(captions(window.MovetoGroup1), QStringList({"Default (off)", "Work", "R&&D"}));
    // The entry carries the group's position as its data, so the caption with its doubled
    // ampersand needn't be turned back into a name.
    QCOMPARE(window.MovetoGroup1->actions()[2]->data().toInt(), 2);
    selectRows(window, {0, 1});
    window.pm3Popup();
    QVERIFY(!window.View1->isEnabled());
    // Still three entries after a second popup: the submenu is refilled, not added to.
    QCOMPARE(window.MovetoGroup1->actions().size(), 3);
}

void TestFrame::rightClickOpensListMenu() {
    TestFolder folder;
    writeGroup(folder, "Default", {1, 2});
    TQuilloryMF window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.lv1->clearSelection();
    QWidget* rows = window.lv1->viewport();
    // Five pixels above the bottom edge, in the empty area under the two rows.
    const QPoint below(10, rows->height() - 5);
    QTest::mouseClick(rows, Qt::RightButton, {}, below);
    // That a menu doesn't open can't be polled for, so events get a fixed time in which it could
    // have appeared.
    QTest::qWait(50);
    QVERIFY(!window.pm3->isVisible());
    selectRows(window, {0, 1});
    QTest::mouseClick(rows, Qt::RightButton, {},
                      window.lv1->visualRect(window.lv1->model()->index(1, 1)).center());
    QTRY_VERIFY(window.pm3->isVisible());
    // A right click on a row that is already selected must keep the whole selection, or the menu
    // would act on one note only.
    QCOMPARE(selectedRows(window), QList<int>({0, 1}));
    QVERIFY(!window.View1->isEnabled());
    window.pm3->close();
    // The same click has to open the menu when nothing was selected beforehand.
    window.lv1->clearSelection();
    QTest::mouseClick(rows, Qt::RightButton, {},
                      window.lv1->visualRect(window.lv1->model()->index(1, 1)).center());
    QTRY_VERIFY(window.pm3->isVisible());
    window.pm3->close();
}

void TestFrame::listKeys() {
    TestFolder folder;
    writeGroup(folder, "Default", {1, 2, 3});
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(window.lv1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selectedRows(window), QList<int>({0, 1, 2}));

    // All three rows are selected, and an editor opens for a single note only. Should one open
    // after all, the callback closes it so that the test can go on.
    EditorRun run = runEditor([&] { QTest::keyClick(window.lv1, Qt::Key_O, Qt::ControlModifier); },
                              [](TForm2& editor) { editor.close(); });
    QVERIFY(!run.opened);
    selectRows(window, {1});
    QString title;
    run = runEditor([&] { QTest::keyClick(window.lv1, Qt::Key_O, Qt::ControlModifier); },
                    [&](TForm2& editor) {
                        // The title is copied out while the editor is open, because the reference
                        // isn't kept beyond the callback.
                        title = editor.edt1->text();
                        editor.close();
                    });
    QCOMPARE(title, QString("t2"));
    run = runEditor([&] { QTest::keyClick(window.lv1, Qt::Key_Return, Qt::ControlModifier); },
                    [](TForm2& editor) { editor.close(); });
    QVERIFY(run.opened);

    prompts.confirmations = {true};
    // Row 1 is still selected from above, so Shift+Delete, like plain Delete, asks and then
    // removes t2.
    QTest::keyClick(window.lv1, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(prompts.kinds(), QStringList({"confirm"}));
    QCOMPARE(shownRows(window), QStringList({"2 t3", "1 t1"}));
}

void TestFrame::menuKeysWinInSearchBox() {
    TestFolder folder;
    writeGroup(folder, "Default", {1, 2});
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    window.btn12->setFocus();
    QTRY_VERIFY(window.btn12->hasFocus());
    window.btn12->setText("t");
    // With the cursor in front of the "t", a Delete handled by the search box would erase it. The
    // unchanged text further down thus proves that the menu command got the key.
    window.btn12->setCursorPosition(0);
    selectRows(window, {0});

    prompts.confirmations = {false};
    QTest::keyClick(window.btn12, Qt::Key_Delete);
    QCOMPARE(prompts.kinds(), QStringList({"confirm"}));
    QCOMPARE(window.btn12->text(), QString("t"));

    QString title;
    EditorRun run = runEditor([&] { QTest::keyClick(window.btn12, Qt::Key_Return); },
                              [&](TForm2& editor) {
                                  title = editor.edt1->text();
                                  editor.close();
                              });
    QCOMPARE(title, QString("t2"));
    // Window shortcuts work only in the active window, and the editor that just closed had taken
    // that role.
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    run = runEditor([&] { QTest::keyClick(window.btn12, Qt::Key_N, Qt::ControlModifier); },
                    [&](TForm2& editor) {
                        title = editor.edt1->text();
                        editor.close();
                    });
    QVERIFY(run.opened);
    // An empty title shows that a new note was opened and not the selected t2.
    QCOMPARE(title, QString());
    QCOMPARE(window.btn12->text(), QString("t"));
}

void TestFrame::mainMenuCaptions() {
    TestFolder folder;
    TQuilloryMF window;
    QStringList titles;
    for (const QAction* menu : window.menuBar()->actions())
        titles.append(menu->text());
    QCOMPARE(titles, QStringList({"&File", "&Edit", "&Settings", "&Help"}));
    QCOMPARE(captions(mainMenu(window, 0)),
             QStringList({"&Add note", "&View note", "&Delete note", "D&eleted Notes...", "-",
                          "&Search titles and text", "-", "Add &new group", "&Remove group", "-",
                          "E&xit"}));
    QCOMPARE(captions(mainMenu(window, 1)), QStringList({"&Undo (off)", "&Redo (off)"}));
    QCOMPARE(window.Undo1->shortcut(), QKeySequence("Ctrl+Z"));
    QCOMPARE(window.Redo1->shortcuts(),
             QList({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    QCOMPARE(captions(mainMenu(window, 2)), QStringList({"&Preferences"}));
    QCOMPARE(captions(mainMenu(window, 3)),
             QStringList({"&Github Page", "&Report Bug", "&About Quillory"}));
    // Separators count as entries here: index 4 is the first "-", so index 5 is the search
    // command.
    const QList<QAction*> file = mainMenu(window, 0)->actions();
    QCOMPARE(file[0]->shortcut(), QKeySequence("Ctrl+N"));
    // Qt treats the keypad's Enter and the main Return as different keys, so both are bound. The
    // first in the list is the one a menu displays, which makes the order matter.
    QCOMPARE(file[1]->shortcuts(),
             QList({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)}));
    // What the menu shows beside the entry.
    QCOMPARE(file[1]->shortcut().toString(QKeySequence::NativeText), QString("Enter"));
    QCOMPARE(file[2]->shortcut(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(file[3]->shortcut(), QKeySequence());
    QCOMPARE(file[5]->shortcut(), QKeySequence("Ctrl+Shift+F"));
}

void TestFrame::toolbarShowsItsCommands() {
    TestFolder folder;
    TQuilloryMF window;
    QStringList buttons;
    for (int i = 0; i < window.tlb1->layout()->count(); ++i) {
        const auto* button = qobject_cast<QToolButton*>(window.tlb1->layout()->itemAt(i)->widget());
        // Each item in the layout has to be a tool button; a spacer or separator would give a null
        // pointer and fail here.
        QVERIFY(button);
        buttons.append(button->text() +
                       (button->toolTip().isEmpty() ? "" : " | " + button->toolTip()));
    }
    // The short captions, and no tooltip repeating the menu's text.
    QCOMPARE(buttons, QStringList({"Add", "View", "Delete", "Groups | Groups (Ctrl+G)", "+Group",
                                   "-Group", "Quit"}));
    // Menu entry and toolbar button share one state: switching the action off and on must carry
    // over to the button, so that code needs to set only the action.
    window.Deletenote1->setEnabled(false);
    QVERIFY(!window.btn3->isEnabled());
    window.Deletenote1->setEnabled(true);
    QVERIFY(window.btn3->isEnabled());
}

void TestFrame::trayMenu() {
    TestFolder folder;
    TQuilloryMF window;
    QCOMPARE(captions(window.pm2),
             QStringList({"Show Window", "-", "Add Note", "Add from Clipboard", "-", "Exit"}));
    QCOMPARE(window.pm2->defaultAction(), window.pm2->actions()[0]);
    QVERIFY(window.pm2->actions()[0]->font().bold());
    // The icon stays hidden at the start, although its menu and tooltip are already set up.
    QVERIFY(!window.trycn1->isVisible());
    QCOMPARE(window.trycn1->toolTip(), applicationTitle());
}

void TestFrame::closeWithoutTray_data() {
    QTest::addColumn<bool>("minimizeToTray");
    QTest::addColumn<bool>("settingsWritable");
    QTest::newRow("close ends the program") << false << true;
    QTest::newRow("close minimizes without a tray") << true << true;
    QTest::newRow("unwritable settings still close") << false << false;
}

// Only a click, single or double, brings up the window. A right click belongs to the tray menu and
// a middle click does nothing.
void TestFrame::trayIconActivation_data() {
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("shown");
    QTest::newRow("click") << QSystemTrayIcon::Trigger << true;
    // What Qt reports for a click soon after another one.
    QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << true;
    QTest::newRow("right click") << QSystemTrayIcon::Context << false;
    QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << false;
}

void TestFrame::trayIconActivation() {
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, shown);
    TestFolder folder;
    TQuilloryMF window;
    // The signal is emitted directly, so no system tray is needed. The window was never shown
    // before, so being visible can only come from the handler.
    emit window.trycn1->activated(reason);
    QCOMPARE(window.isVisible(), shown);
}

void TestFrame::closeWithoutTray() {
    QFETCH(bool, minimizeToTray);
    QFETCH(bool, settingsWritable);
    // The expectations below hold only where the desktop has no tray, so that is checked before
    // anything else.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    TestFolder folder;
    folder.write("Quillory.ini", minimizeToTray ? "[General]\r\nMinimizeST=1\r\n" : "");
    ScriptedPrompts prompts;
    QuitCounter counter;
    TQuilloryMF window;
    // The settings file is swapped for a folder after the window has read it, so only the write on
    // closing fails.
    if (!settingsWritable) {
        QFile::remove(folder.path("Quillory.ini"));
        QDir().mkpath(folder.path("Quillory.ini"));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.close();
    // With MinimizeST=1 closing only minimizes and no quit is counted. Otherwise there is exactly
    // one, even when the settings can't be written.
    QCOMPARE(counter.quits, minimizeToTray ? 0 : 1);
    QCOMPARE(prompts.kinds(), settingsWritable ? QStringList() : QStringList({"error"}));
    // The width is saved on closing in both writable cases, also when the program goes on running.
    // It is the frame's width, borders included.
    if (settingsWritable)
        QCOMPARE(readProfileString(settingsFilePath(), "General", "MWidth", ""),
                 QString::number(window.frameGeometry().width()));
    if (minimizeToTray) {
        // Without a tray the window has to stay visible in its minimized state, as there is no
        // icon to bring a hidden one back.
        QTRY_VERIFY(window.isMinimized());
        QVERIFY(window.isVisible());
        QVERIFY(!window.trycn1->isVisible());
    }
}

void TestFrame::wasMaximizedSurvivesTheTray() {
    TestFolder folder;
    folder.write("Quillory.ini", "[General]\r\nRememberMWS=1\r\n");
    QuitCounter counter;
    {
        TQuilloryMF window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showMaximized();
        QTRY_VERIFY(WasMaximized);
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        // Minimizing must not clear the flag: it tells what the window should return to, not how
        // it looks now.
        QVERIFY(WasMaximized);
        // The counter catches the quit, so the window lives on and can be restored below. The
        // saved state is 1 although the window is minimized at this moment.
        window.ExitCommand();
        QCOMPARE(counter.quits, 1);
        QCOMPARE(readProfileString(settingsFilePath(), "General", "WindowState", ""), QString("1"));
        window.RestoreWindow();
        QTRY_VERIFY(window.isMaximized());
        window.showNormal();
        QTRY_VERIFY(!WasMaximized);
    }
    // The flag is global and would carry over into the next window. Cleared here, it leaves the
    // settings file as the only source for the maximized start.
    WasMaximized = false;
    TQuilloryMF next;
    next.show();
    QTRY_VERIFY(next.isMaximized());
}

void TestFrame::exitCommandsWriteSettings() {
    TestFolder folder;
    QuitCounter counter;
    TQuilloryMF window;
    // A global that an earlier test may have moved to another group.
    ActiveGroup = 0;
    // Three ways out are tried on the same window: the toolbar button, Exit in the File menu and
    // Exit in the tray menu. Since the quits are only counted, each can follow the last.
    window.btn14->click();
    mainMenu(window, 0)->actions().last()->trigger();
    window.pm2->actions().last()->trigger();
    QCOMPARE(counter.quits, 3);
    QCOMPARE(readProfileString(settingsFilePath(), "Editor", "WordWrap", ""), QString("1"));
}

void TestFrame::exitCommandsEndWhenSettingsFail() {
    TestFolder folder;
    // Here the folder takes the place of the settings file before the window is built, so loading
    // meets it too. Exactly three errors later means that starting up reported none.
    QDir().mkpath(folder.path("Quillory.ini"));
    ScriptedPrompts prompts;
    QuitCounter counter;
    TQuilloryMF window;
    window.btn14->click();
    mainMenu(window, 0)->actions().last()->trigger();
    window.pm2->actions().last()->trigger();
    // A failed save is told each time but never holds back the exit.
    QCOMPARE(counter.quits, 3);
    QCOMPARE(prompts.kinds(), QStringList({"error", "error", "error"}));
    QVERIFY(prompts.shown.first().text.contains(folder.path("Quillory.ini")));
}

void TestFrame::minimumWidth() {
    TestFolder folder;
    TQuilloryMF window;
    QCOMPARE(window.minimumWidth(), 700);
    // 0 is Qt's default, so only the width is limited.
    QCOMPARE(window.minimumHeight(), 0);
}

void TestFrame::aboutBox() {
    TestFolder folder;
    ScriptedPrompts prompts;
    TQuilloryMF window;
    mainMenu(window, 3)->actions().last()->trigger();
    QCOMPARE(prompts.kinds(), QStringList({"inform"}));
    QCOMPARE(prompts.shown[0].caption, QString("Information"));
    const QStringList lines = prompts.shown[0].text.split('\n');
    // The first and last of the four lines are not compared, so a change of their wording passes
    // as long as the number of lines stays.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[1], QString("Version Info: 1.3 Release 1"));
    QCOMPARE(lines[2], QString("Build Date: 02-10-2020"));
}

void TestFrame::exitWhileEditorOpenSavesNothing() {
    TestFolder folder;
    // Both settings would make the program store something when an editor closes normally, its
    // size and the note. The test is meaningful only with them switched on.
    folder.write("Quillory.ini", "[General]\r\nRememberEWS=1\r\n[Editor]\r\nAutoSave=1\r\n");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    const EditorRun run = runEditor([&] { window.AddNotes(); },
                                    [&](TForm2& editor) {
                                        editor.edt1->setText("typed");
                                        // Exit is triggered from inside the open editor. There is
                                        // no QuitCounter here, so the real quit runs and ends the
                                        // event loop.
                                        window.pm2->actions().last()->trigger();
                                    });
    QVERIFY(run.opened);
    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(!folder.exists("Notes/Default/Index.txt"));
    // The fallback "none" comes back, so the editor's width was never written.
    QCOMPARE(readProfileString(settingsFilePath(), "Editor", "EWidth", "none"), QString("none"));
    QVERIFY(!EditorOpen);
}

// Qt Test runs the slots in the order of their declaration, which is what keeps the test that ends
// the event loop at the end. Widgets and the tray icon need the full application object that this
// macro creates.
QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
