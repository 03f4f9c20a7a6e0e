// Another program (a sync tool, a second computer, a text editor) changes the notes folder
// while the window has it loaded. Nothing it added may be lost, and nothing typed here either.
#include "editorrun.h"
#include "immutable.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "testfolder.h"
#include "ui/main/main.h"
#include "windowhelpers.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <unistd.h>

namespace {
// Every body these tests compare must begin with this mark, whether a test wrote it or the editor
// saved it. Index files are written and compared without it.
const QByteArray kMark = "\xEF\xBB\xBF";

void pressCtrlS(QWidget* widget) {
    QTest::keyClick(widget, Qt::Key_S, Qt::ControlModifier);
}

// The group Default with the notes 1:one and 2:two.
void writeOneTwo(const TestFolder& folder) {
    // Work is listed but gets no index file here. Tests that leave the group alone rely on that
    // when they compare its index with "<missing>".
    writeGroups(folder, {"Default", "Work"});
    // An index line is the id, a colon and the title, ended by CRLF. The window lists the lines
    // from last to first, so row 0 is note 2 and row 1 is note 1. The number shown in front of a
    // title is its position, not its id.
    folder.write("Notes/Default/Index.txt", "1:one\r\n2:two\r\n");
    folder.write("Notes/Default/1", kMark + "body one");
    folder.write("Notes/Default/2", kMark + "body two");
}

// What a phone adds through a sync tool: a third note, written by renaming a new index over
// the old one, as such tools do.
void phoneAddsThree(const TestFolder& folder) {
    // The body comes before the index that lists it, so a reload at any moment never finds note 3
    // listed without its file.
    folder.write("Notes/Default/3", kMark + "from the phone");
    folder.write("Notes/Default/Index.txt.sync", "1:one\r\n2:two\r\n3:from phone\r\n");
    // QFile::rename does not replace an existing file, so the old index has to go first. For a
    // moment the group has no index at all.
    QVERIFY(QFile::remove(folder.path("Notes/Default/Index.txt")));
    QVERIFY(QFile::rename(folder.path("Notes/Default/Index.txt.sync"),
                          folder.path("Notes/Default/Index.txt")));
}
} // namespace

// Each test fills a folder of its own and then opens a window on it; afterwards it checks the
// files, the shown rows and the boxes that came up. The folder is declared first and the window
// last, so the window is destroyed while the folder object still exists. Groups, Notes and
// ActiveGroup are read as globals and reflect what the window has loaded. A slot ending in _data
// supplies the rows for the slot it is named after.
class TestSharedStore : public QObject {
    Q_OBJECT

private slots:
    void newNoteKeepsNotesAddedOutside();
    void viewedNoteKeepsNotesAddedOutside();
    void viewedNoteRemovedOutsideIsSavedAsNew();
    void laterSavesOfANewNoteFindItById();
    void commandsRunOnTheFreshList_data();
    void commandsRunOnTheFreshList();
    void bodyReplacedWhileOpen_data();
    void bodyReplacedWhileOpen();
    void sameContentWrittenAgainIsNoChange();
    void listFollowsTheDisk();
    void ownGroupStaysWhileTheEngineSwaps();
    void mergeGoesOnUnderADialog();
    void searchFollowsTheDisk_data();
    void searchFollowsTheDisk();
    void newIdsNeverLandOnNotes_data();
    void newIdsNeverLandOnNotes();
    void duplicateIdKeepsItsFile();
    void bodyThatCannotGoKeepsItsNote();
    void moveKeepsNoteWhoseSourceCannotGo();
};

void TestSharedStore::newNoteKeepsNotesAddedOutside() {
    TestFolder folder;
    writeOneTwo(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // The first callable opens the editor and the second acts while it is open. The outside change
    // therefore falls between loading and saving: the window still knows two notes when the index
    // already has three.
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  phoneAddsThree(folder);
                  editor.edt1->setText("typed here");
                  editor.RichEdit1->setPlainText("new body");
                  pressCtrlS(editor.RichEdit1);
                  editor.close();
              });
    QVERIFY(prompts.shown.isEmpty());
    // Counting on from the two notes that were loaded would give id 3 and overwrite the phone's
    // body. The id has to come from the index as it is at the save, which gives 4.
    QCOMPARE(folder.read("Notes/Default/Index.txt"),
             QByteArray("1:one\r\n2:two\r\n3:from phone\r\n4:typed here\r\n"));
    QCOMPARE(folder.read("Notes/Default/3"), kMark + "from the phone");
    QCOMPARE(folder.read("Notes/Default/4"), kMark + "new body");
    QCOMPARE(shownRows(window).first(), QString("4 typed here"));
}

void TestSharedStore::viewedNoteKeepsNotesAddedOutside() {
    TestFolder folder;
    writeOneTwo(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    selectRows(window, {1}); // note 1
    runEditor([&] { window.ViewNote(); },
              [&](TForm2& editor) {
                  phoneAddsThree(folder);
                  editor.edt1->setText("one, edited");
                  pressCtrlS(editor.RichEdit1);
                  editor.close();
              });
    // The edited note keeps its id and its place in the index. Only its title changes, and the
    // line the window had not loaded survives the rewrite.
    QCOMPARE(folder.read("Notes/Default/Index.txt"),
             QByteArray("1:one, edited\r\n2:two\r\n3:from phone\r\n"));
    QCOMPARE(folder.read("Notes/Default/3"), kMark + "from the phone");
    QCOMPARE(shownRows(window), QStringList({"3 from phone", "2 two", "1 one, edited"}));
}

void TestSharedStore::viewedNoteRemovedOutsideIsSavedAsNew() {
    TestFolder folder;
    writeOneTwo(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    selectRows(window, {0}); // note 2
    runEditor([&] { window.ViewNote(); },
              [&](TForm2& editor) {
                  // Both the index line and the body disappear, so the save finds neither the
                  // note's place nor its file.
                  folder.write("Notes/Default/Index.txt", "1:one\r\n");
                  QFile::remove(folder.path("Notes/Default/2"));
                  editor.RichEdit1->setPlainText("still wanted");
                  pressCtrlS(editor.RichEdit1);
                  // The second save must find the note that the first one created. If it took the
                  // note for missing again, a further line would follow 2:two.
                  editor.RichEdit1->setPlainText("still wanted, twice");
                  pressCtrlS(editor.RichEdit1);
                  editor.close();
              });
    // With only note 1 left and no file named 2, the next id is 2 again. The note returns under
    // its old number, with the title the editor still held.
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:one\r\n2:two\r\n"));
    QCOMPARE(folder.read("Notes/Default/2"), kMark + "still wanted, twice");
}

void TestSharedStore::laterSavesOfANewNoteFindItById() {
    TestFolder folder;
    writeOneTwo(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  editor.edt1->setText("mine");
                  pressCtrlS(editor.RichEdit1);
                  phoneAddsThree(
                      folder); // lists 1, 2 and 3: the new note 3 is gone, 3 is the phone's
                  editor.edt1->setText("mine, edited");
                  // The first save stored the note as 3:mine, but id 3 now stands for a line with
                  // another title. Saving by number alone would overwrite the phone's body, so the
                  // text has to go in as note 4.
                  pressCtrlS(editor.RichEdit1);
                  editor.close();
              });
    QCOMPARE(folder.read("Notes/Default/Index.txt"),
             QByteArray("1:one\r\n2:two\r\n3:from phone\r\n4:mine, edited\r\n"));
    QCOMPARE(folder.read("Notes/Default/3"), kMark + "from the phone");
}

// The last three columns are expected results: the root index, the index of Default and the index
// of Work. An empty value for Default skips the comparison; an empty value for Work means that its
// index must not exist.
void TestSharedStore::commandsRunOnTheFreshList_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("work");
    const QByteArray root = "Default\r\nWork\r\n";
    const QByteArray phoneRoot = "Default\r\nWork\r\nFrom phone\r\n";
    // The notes the command was given are all still there: it runs on the list as it is now.
    QTest::newRow("delete, a note added")
        << "delete"
        << "note added" << root << QByteArray("3:from phone\r\n") << QByteArray();
    // The notes arrive in the order the list shows them, two before one, and are numbered afresh
    // in Work: two becomes 1 and one becomes 2.
    QTest::newRow("move, a note added") << "move"
                                        << "note added" << root << QByteArray("3:from phone\r\n")
                                        << QByteArray("1:two\r\n2:one\r\n");
    // The new group goes after the one the phone added, so both additions survive.
    QTest::newRow("+group, a group added") << "+group"
                                           << "group added" << phoneRoot + "Home\r\n"
                                           << QByteArray() << QByteArray();
    QTest::newRow("-group, a group added")
        << "-group"
        << "group added" << QByteArray("Default\r\nFrom phone\r\n") << QByteArray() << QByteArray();
    // A note the user chose changed: the list is reloaded, the user told, nothing done.
    QTest::newRow("delete, a chosen note renamed")
        << "delete"
        << "note renamed" << root << QByteArray("1:one\r\n2:two, renamed\r\n") << QByteArray();
    QTest::newRow("move, a chosen note removed")
        << "move"
        << "note removed" << root << QByteArray("1:one\r\n") << QByteArray();
}

// Another program changed the store before the command: the command reloads and goes on
// without a word as long as what the user chose is still there; otherwise it says so once and
// does nothing else.
void TestSharedStore::commandsRunOnTheFreshList() {
    QFETCH(QString, command);
    QFETCH(QString, change);
    QFETCH(QByteArray, root);
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, work);
    TestFolder folder;
    writeOneTwo(folder);
    ScriptedPrompts prompts;
    prompts.confirmations = {true, true};
    // The text answers the prompt for a group name: Home is the group to add, Work the one to
    // remove.
    prompts.texts = {command == "+group" ? "Home" : "Work"};
    TQuilloryMF window;
    selectRows(window, {0, 1});
    // Nothing from here to the command waits for events, so the window still holds the old list
    // when the command starts. The command itself has to notice the change.
    if (change == "note added") {
        phoneAddsThree(folder);
    } else if (change == "note renamed") {
        folder.write("Notes/Default/Index.txt", "1:one\r\n2:two, renamed\r\n");
    } else if (change == "note removed") {
        folder.write("Notes/Default/Index.txt", "1:one\r\n");
        QFile::remove(folder.path("Notes/Default/2"));
    } else {
        folder.write("Notes/Index.txt", "Default\r\nWork\r\nFrom phone\r\n");
    }
    // The prefix matches "note renamed" and "note removed", where a chosen note is no longer what
    // the user saw. It does not match "note added" or "group added".
    const bool goesOn = !change.startsWith("note r");
    if (command == "delete") {
        window.btn3->click();
    } else if (command == "move") {
        // The popup handler runs first, as it would when the menu opens. The entries follow the
        // order of the groups, so entry 1 is Work.
        window.pm3Popup();
        window.MovetoGroup1->actions()[1]->trigger();
    } else {
        (command == "+group" ? window.btn9 : window.btn11)->click();
    }
    // Prompts for a name or a confirmation belong to the commands themselves. With those taken
    // out, what remains is what the user was told: nothing, or a single inform box.
    QStringList boxes = prompts.kinds();
    boxes.removeAll("ask");
    boxes.removeAll("confirm");
    QCOMPARE(boxes, goesOn ? QStringList() : QStringList({"inform"}));
    if (!goesOn)
        QVERIFY2(prompts.shown.constLast().text.contains("changed outside Quillory"),
                 qPrintable(prompts.shown.constLast().text));
    QCOMPARE(folder.read("Notes/Index.txt"), root);
    if (!index.isEmpty())
        QCOMPARE(folder.read("Notes/Default/Index.txt"), index);
    QCOMPARE(folder.read("Notes/Work/Index.txt"), work.isEmpty() ? QByteArray("<missing>") : work);
    if (goesOn && (command == "delete" || command == "move"))
        QVERIFY(!folder.exists("Notes/Default/1") && !folder.exists("Notes/Default/2"));
    // A refused command must not have deleted anything on its way, so the body of note 1 is still
    // there even when another program took note 2.
    if (!goesOn)
        QVERIFY(folder.exists("Notes/Default/1"));
    QCOMPARE(folder.exists("Notes/Work"), command != "-group" || !goesOn);
}

namespace {
// When the other computer's version of a body was written.
const QDateTime kOtherVersionTime(QDate(2026, 12, 16), QTime(12, 12, 30));

// ReadWrite opens the file without truncating it, so the body stays as it is and only its time
// changes. WriteOnly would empty it.
void setModified(const QString& path, const QDateTime& when) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// What another program does to a body file while the editor has it open.
void changeBody(const QString& change, const QString& path) {
    if (change == "replaced") {
        QFile file(path + ".sync");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kMark + "the phone's text\r\nsecond line");
        file.close();
        // The time is set before the rename, which keeps it, so the body appears under its final
        // name already carrying the other computer's time.
        setModified(path + ".sync", kOtherVersionTime);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(path + ".sync", path));
    } else if (change == "rewritten in place") {
        // The same size and the same modification time: only the change time tells.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Offset 3 skips the mark. The four bytes written replace "body" with "BODY", so "body
        // one" becomes "BODY one" at the same length.
        QVERIFY(file.seek(3));
        file.write("BODY");
        file.close();
        // The write has just moved the modification time. This puts back the value the test gave
        // the body before the editor opened it.
        setModified(path, kOtherVersionTime);
    } else if (change == "removed") {
        QVERIFY(QFile::remove(path));
    }
}
} // namespace

void TestSharedStore::bodyReplacedWhileOpen_data() {
    QTest::addColumn<bool>("viewed");
    QTest::addColumn<QString>("change");
    // The version that must survive beside the typed text. It is empty where the body was removed
    // and there is no other version to keep.
    QTest::addColumn<QByteArray>("other");
    const QByteArray phone = kMark + "the phone's text\r\nsecond line";
    QTest::newRow("viewed, replaced") << true << "replaced" << phone;
    QTest::newRow("viewed, rewritten in place")
        << true << "rewritten in place" << kMark + "BODY one";
    QTest::newRow("viewed, removed") << true << "removed" << QByteArray();
    QTest::newRow("new note, replaced after its first save") << false << "replaced" << phone;
}

// A body that another program replaces while the editor has it open is never overwritten
// without a word: the save keeps the typed text as the note and the other version as a note
// of its own beside it, and says so once.
void TestSharedStore::bodyReplacedWhileOpen() {
    QFETCH(bool, viewed);
    QFETCH(QString, change);
    QFETCH(QByteArray, other);
    TestFolder folder;
    writeOneTwo(folder);
    // This has to happen before the editor opens the note, because the rewrite in place later
    // returns the body to this same time.
    setModified(folder.path("Notes/Default/1"), kOtherVersionTime);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // The group starts with notes 1 and 2, so a new note is stored as 3 by its first save.
    const QString id = viewed ? "1" : "3";
    const QString title = viewed ? "one" : "mine";
    if (viewed)
        selectRows(window, {1});
    runEditor([&] { viewed ? window.ViewNote() : window.AddNotes(); },
              [&](TForm2& editor) {
                  if (!viewed) {
                      editor.edt1->setText(title);
                      editor.RichEdit1->setPlainText("first save");
                      pressCtrlS(editor.RichEdit1);
                      // The save left the current time on the file. With this time set, the
                      // replacing file arrives with the same modification time as the one it
                      // replaces.
                      setModified(folder.path("Notes/Default/3"), kOtherVersionTime);
                  }
                  changeBody(change, folder.path("Notes/Default/" + id));
                  editor.RichEdit1->setPlainText("typed here");
                  pressCtrlS(editor.RichEdit1);
                  // Saved again: nothing more to keep.
                  editor.RichEdit1->setPlainText("typed here, twice");
                  pressCtrlS(editor.RichEdit1);
                  editor.close();
              });
    // The other version is listed last, under the next free id: 3 when note 1 was viewed, 4 when
    // the new note has already taken 3.
    QByteArray index = "1:one\r\n2:two\r\n";
    if (!viewed)
        index += "3:mine\r\n";
    // The suffix is the modification time of the other version, cut to the minute: 12:12:30
    // becomes 12:12.
    const QString otherTitle = title + " (conflict 2026-12-16 12:12)";
    if (!other.isEmpty())
        index += QString("%1:%2\r\n").arg(viewed ? "3" : "4", otherTitle).toUtf8();
    QCOMPARE(folder.read("Notes/Default/Index.txt"), index);
    QCOMPARE(folder.read("Notes/Default/" + id), kMark + "typed here, twice");
    // A removed body leaves nothing to set aside. The typed text simply becomes the body again
    // under the same id, and no box appears.
    if (other.isEmpty()) {
        QVERIFY(prompts.shown.isEmpty());
        return;
    }
    QCOMPARE(folder.read(QString("Notes/Default/") + (viewed ? "3" : "4")), other);
    // One box for two saves: the second save must recognise the body as the one the first save
    // wrote, not as another foreign version.
    QCOMPARE(prompts.kinds(), QStringList({"inform"}));
    QCOMPARE(prompts.shown[0].caption, QString("Info"));
    QVERIFY2(prompts.shown[0].text.contains("\"" + otherTitle + "\""),
             qPrintable(prompts.shown[0].text));
}

void TestSharedStore::sameContentWrittenAgainIsNoChange() {
    TestFolder folder;
    writeOneTwo(folder);
    ScriptedPrompts prompts;
    prompts.confirmations = {true};
    TQuilloryMF window;
    // The pause sets the rewritten file's time apart from the one the window loaded. Only the
    // content can then show that nothing has changed.
    QTest::qWait(20);
    folder.write("Notes/Default/Index.txt", "1:one\r\n2:two\r\n");
    selectRows(window, {0});
    window.btn3->click();
    // If the rewrite counted as a change to the list, an inform box could appear here or the note
    // could stay. The delete asks its usual question and goes ahead.
    QCOMPARE(prompts.kinds(), QStringList({"confirm"}));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:one\r\n"));
}

void TestSharedStore::listFollowsTheDisk() {
    TestFolder folder;
    writeOneTwo(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    selectRows(window, {1});    // note 1
    window.btn12->setText("o"); // one, two
    QCOMPARE(shownRows(window), QStringList({"2 two", "1 one"}));
    phoneAddsThree(folder);
    // The comparison is repeated while events are processed, which gives the window the chance to
    // notice the change and reload by itself.
    QTRY_COMPARE(shownRows(window), QStringList({"3 from phone", "2 two", "1 one"}));
    // The new note takes row 0 and pushes note 1 from row 1 to row 2. The selection has to follow
    // the note, not the row number.
    QCOMPARE(selectedRows(window), QList<int>({2}));
    QCOMPARE(window.lv1->model()->index(2, 1).data().toString(), QString("one"));

    folder.write("Notes/Index.txt", "Work\r\nDefault\r\n");
    QTRY_COMPARE(Groups, GArray({"Work", "Default"}));
    // ActiveGroup is a position in Groups. Default moved from 0 to 1, so the position has to
    // change for the window to stay on the same group.
    QCOMPARE(ActiveGroup, 1);
    QVERIFY(prompts.shown.isEmpty());
}

// The engine swaps the root index: this computer's version, which lists the group it added and
// shows, becomes a conflict copy, and the other computer's takes its place. The list never
// shows the other version alone, and nothing is told: both computers' groups merely show up.
void TestSharedStore::ownGroupStaysWhileTheEngineSwaps() {
    TestFolder folder;
    writeGroups(folder, {"Default", "Projects"});
    folder.write("Notes/Projects/Index.txt", "1:plan\r\n");
    folder.write("Notes/Projects/1", kMark + "plan");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.GroupMenuClick(window.pm1->actions().at(1));
    QCOMPARE(ActiveGroupName(), QString("Projects"));
    QStringList shownGroups;
    QTimer watch;
    // The timer samples the active group while events run and adds a name only when it differs
    // from the last one. A brief switch to another group would leave a second entry, even if the
    // window came back before the final checks.
    connect(&watch, &QTimer::timeout, [&] {
        if (shownGroups.isEmpty() || shownGroups.last() != ActiveGroupName())
            shownGroups.append(ActiveGroupName());
    });
    watch.start(1);

    // The folder exists before the index names the group, so a reload does not meet a listed group
    // without a folder.
    QVERIFY(QDir().mkpath(folder.path("Notes/Hobbies")));
    QVERIFY(QFile::rename(folder.path("Notes/Index.txt"),
                          folder.path("Notes/Index.sync-conflict-20270102-100000-TWOTWOT.txt")));
    folder.write("Notes/Index.txt", "Default\r\nHobbies\r\n");
    // A command that comes before the merge reads the lists afresh: +Group, its box cancelled.
    window.btn9->click();
    QCOMPARE(prompts.kinds(), QStringList({"ask"}));
    // The box of +Group is accounted for. Clearing the list makes the last check cover only what
    // the merge itself might show.
    prompts.shown.clear();
    // The groups in the current index keep their order, and Projects, which only the conflict copy
    // lists, is added at the end.
    QTRY_COMPARE_WITH_TIMEOUT(Groups, GArray({"Default", "Hobbies", "Projects"}), 10000);
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nHobbies\r\nProjects\r\n"));
    QCOMPARE(shownGroups, QStringList({"Projects"}));
    QCOMPARE(shownRows(window), QStringList({"1 plan"}));
    QVERIFY(prompts.shown.isEmpty());
}

// A dialog holds up the list's reload, never the merge; its box waits until the dialog is gone.
void TestSharedStore::mergeGoesOnUnderADialog() {
    TestFolder folder;
    writeOneTwo(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QDialog dialog(&window);
    dialog.setModal(true);
    dialog.show();
    QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
    // The date in the expected title comes from the name of this copy: 20261216-121237 gives
    // 2026-12-16 12:12. The file itself has just been written and carries the current time.
    folder.write("Notes/Default/1.sync-conflict-20261216-121237-TWOTWOT", kMark + "theirs");
    // The copy becomes note 3, the next free id, but its line goes directly below note 1 instead
    // of at the end, so the two versions stand together.
    QTRY_COMPARE_WITH_TIMEOUT(folder.read("Notes/Default/Index.txt"),
                              QByteArray("1:one\r\n3:one (conflict 2026-12-16 12:12)\r\n2:two\r\n"),
                              10000);
    // That something does not happen can only be checked after a fixed wait, which gives a wrongly
    // early reload or box time to appear.
    QTest::qWait(700);
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(shownRows(window), QStringList({"2 two", "1 one"}));
    dialog.close();
    // The numbers are positions in the index, not ids. Note 3 is on the second line and shows as
    // 2, which moves note 2 down to 3.
    QTRY_COMPARE(shownRows(window),
                 QStringList({"3 two", "2 one (conflict 2026-12-16 12:12)", "1 one"}));
    QTRY_COMPARE(prompts.kinds(), QStringList({"inform"}));
    QCOMPARE(prompts.shown.last().text,
             QString("The note \"one\" was changed on two computers at the same time. Both "
                     "versions are kept: the other one is \"one (conflict 2026-12-16 12:12)\" in "
                     "the group \"Default\"."));
}

// The rows shown before and after the outside change for one search text. Numbers count the
// matches alone: "from phone" is the third line of the index but shows as 1 when nothing else
// matches.
void TestSharedStore::searchFollowsTheDisk_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("matches") << "o" << QStringList({"2 two", "1 one"})
                             << QStringList({"3 from phone", "2 two", "1 one"});
    // The first search matched nothing and so left SearchActive false.
    QTest::newRow("no match, then one")
        << "phone" << QStringList() << QStringList({"1 from phone"});
    // A reload must leave the list empty here instead of falling back to all the notes.
    QTest::newRow("no match before or after") << "zzz" << QStringList() << QStringList();
}

// After a reload the list shows what the search box asks for.
void TestSharedStore::searchFollowsTheDisk() {
    QFETCH(QString, text);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    TestFolder folder;
    writeOneTwo(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.btn12->setText(text);
    QCOMPARE(shownRows(window), before);
    phoneAddsThree(folder);
    // The wait is on the loaded notes because the shown rows cannot tell when the reload is done:
    // for "zzz" they are empty before and after it.
    QTRY_COMPARE(Notes.size(), 3);
    QCOMPARE(shownRows(window), after);
    QCOMPARE(window.btn12->text(), text);
    QVERIFY(prompts.shown.isEmpty());
}

// The expected ids fit one rule: start one past the id on the last line and count up until neither
// a line nor a file has the number. For the hand-sorted index the last id is 2, 3 is taken, and
// the result is 4.
void TestSharedStore::newIdsNeverLandOnNotes_data() {
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("id");
    QTest::newRow("in order") << QByteArray("1:a\r\n2:b\r\n") << QStringList({"1", "2"}) << "3";
    QTest::newRow("last deleted") << QByteArray("1:a\r\n2:b\r\n") << QStringList({"1", "2"}) << "3";
    QTest::newRow("hand-sorted") << QByteArray("3:apple\r\n1:banana\r\n2:cherry\r\n")
                                 << QStringList({"1", "2", "3"}) << "4";
    // The last line has id 1, so 2 is tried first and is free. The larger id 5 further up does not
    // matter.
    QTest::newRow("gap below the largest")
        << QByteArray("5:a\r\n1:b\r\n") << QStringList({"1", "5"}) << "2";
    // The index alone would allow 2, but files 2 and 3 exist without being listed. Taking their
    // numbers would overwrite them.
    QTest::newRow("file left by another program")
        << QByteArray("1:a\r\n") << QStringList({"1", "2", "3"}) << "4";
    QTest::newRow("empty group beside a file") << QByteArray() << QStringList({"1"}) << "2";
    // Ids count as numbers: after 6 comes 7, which 007 already holds, so the result is 8. A
    // comparison by file name would find no file called 7.
    QTest::newRow("id listed with zeros")
        << QByteArray("007:a\r\n6:b\r\n") << QStringList({"007", "6"}) << "8";
}

void TestSharedStore::newIdsNeverLandOnNotes() {
    QFETCH(QByteArray, index);
    QFETCH(QStringList, files);
    QFETCH(QString, id);
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    folder.write("Notes/Default/Index.txt", index);
    folder.write("Notes/Work/Index.txt", "1:moved\r\n");
    folder.write("Notes/Work/1", kMark + "moved body");
    for (const QString& file : files) {
        // Each body names its own file, so the last loop notices one that was overwritten or
        // swapped.
        folder.write("Notes/Default/" + file, kMark + "kept " + file.toUtf8());
    }
    QCOMPARE(NextNoteId(ReadNotesIndex("Default"), "Default"), id);

    // A move into the group takes the same id.
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // Entry 1 of this menu switches to Work, whose single note is the one to be moved. Entry 0 of
    // the move menu below is Default.
    window.pm1->actions()[1]->trigger();
    selectRows(window, {0});
    window.pm3Popup();
    window.MovetoGroup1->actions()[0]->trigger();
    QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.shown.value(0).text));
    // The existing lines must stay byte for byte, including an id such as 007, with the moved note
    // added after them. For the empty group the whole index becomes 2:moved.
    QCOMPARE(folder.read("Notes/Default/Index.txt"), index + id.toUtf8() + ":moved\r\n");
    QCOMPARE(folder.read("Notes/Default/" + id), kMark + "moved body");
    for (const QString& file : files)
        QCOMPARE(folder.read("Notes/Default/" + file), kMark + "kept " + file.toUtf8());
}

void TestSharedStore::duplicateIdKeepsItsFile() {
    TestFolder folder;
    writeGroups(folder, {"Default"});
    // Two lines share id 1 and therefore the one body file named 1.
    folder.write("Notes/Default/Index.txt", "1:first\r\n1:copy of first\r\n2:two\r\n");
    folder.write("Notes/Default/1", kMark + "shared body");
    folder.write("Notes/Default/2", kMark + "two");
    ScriptedPrompts prompts;
    prompts.confirmations = {true};
    TQuilloryMF window;
    selectRows(window, {1}); // "copy of first"
    window.btn3->click();
    // Only the selected line goes, although another has the same id. The body stays because
    // 1:first still refers to it.
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:first\r\n2:two\r\n"));
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "shared body");
}

// A body that exists but cannot be deleted keeps its note, listed and selected, and the user
// is told which note and why, once.
void TestSharedStore::bodyThatCannotGoKeepsItsNote() {
    TestFolder folder;
    writeGroups(folder, {"Default"});
    folder.write("Notes/Default/Index.txt", "1:a\r\n2:b\r\n3:c\r\n4:d\r\n");
    for (const char* id : {"1", "3", "4"})
        folder.write(QString("Notes/Default/") + id, kMark + id);
    // A folder that is not empty stands where the body should be. Deleting it as a file fails even
    // for root, which taking away permissions would not ensure.
    QDir().mkpath(folder.path("Notes/Default/2/inside")); // cannot be deleted as a file
    ScriptedPrompts prompts;
    prompts.confirmations = {true};
    TQuilloryMF window;
    selectRows(window, {0, 2, 3}); // d, b, a
    window.btn3->click();
    // The failure in the middle does not stop the rest: d and a are gone, b stays, and c was never
    // selected.
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("2:b\r\n3:c\r\n"));
    QCOMPARE(shownRows(window), QStringList({"2 c", "1 b"}));
    // The list is now c above b, so b has moved from row 2 to row 1 and the selection has moved
    // with it.
    QCOMPARE(selectedRows(window), QList<int>({1}));
    QCOMPARE(prompts.kinds(), QStringList({"confirm", "error"}));
    // The count covers the notes that failed, not the three that were selected. The text names the
    // title and the path.
    QVERIFY2(prompts.shown[1].text.startsWith("Could not delete 1 note:\n\"b\": ") &&
                 prompts.shown[1].text.contains(folder.path("Notes/Default/2")),
             qPrintable(prompts.shown[1].text));
    QVERIFY(!folder.exists("Notes/Default/1") && !folder.exists("Notes/Default/4"));
}

// A note whose source body cannot be deleted stays in its group, listed and selected, and its
// copy leaves the target again: no body is left that no index lists.
void TestSharedStore::moveKeepsNoteWhoseSourceCannotGo() {
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    folder.write("Notes/Default/Index.txt", "1:a\r\n2:b\r\n");
    folder.write("Notes/Default/1", kMark + "a");
    folder.write("Notes/Default/2", kMark + "b");
    const Immutable immutable({folder.path("Notes/Default/2")});
    if (!immutable.ok())
        QSKIP("chattr +i needs root and a file system that has it");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    selectRows(window, {0, 1});
    window.pm3Popup();
    window.MovetoGroup1->actions()[1]->trigger();
    // Row 0 is b, so it is copied first and takes id 1 in Work. Its source cannot go and the copy
    // is removed again, while a keeps the id 2.
    QCOMPARE(folder.read("Notes/Work/Index.txt"), QByteArray("2:a\r\n"));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("2:b\r\n"));
    // Together with the two checks that follow, this shows that neither the withdrawn copy nor a
    // temporary file stays behind in the groups or beside them.
    QCOMPARE(QDir(folder.path("Notes/Work")).entryList(QDir::Files),
             QStringList({"2", "Index.txt"}));
    QCOMPARE(QDir(folder.path("Notes/Default")).entryList(QDir::Files),
             QStringList({"2", "Index.txt"}));
    QCOMPARE(QDir(folder.path("Notes")).entryList(QDir::Files), QStringList({"Index.txt"}));
    QCOMPARE(shownRows(window), QStringList({"1 b"}));
    QCOMPARE(selectedRows(window), QList<int>({0}));
    QCOMPARE(prompts.kinds(), QStringList({"error"}));
    const QString text = prompts.shown[0].text;
    QVERIFY2(text.startsWith("Could not move 1 note:\n\"b\": ") &&
                 text.contains(folder.path("Notes/Default/2")) && !text.contains("moved"),
             qPrintable(text));
}

// The windows need a QApplication, which this main function creates. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSharedStore)
#include "tst_sharedstore.moc"
