/*
 * Runs the main window on a notes folder of its own and compares what the user sees with what ends
 * up on disk. A test first writes the index files and settings, because the window reads them in
 * its constructor, and lays out the answers to the questions before it triggers a command. It then
 * checks the list, the group menu, the status line, the messages shown and the files. Groups,
 * ActiveGroup, Notes, ShownNotes and SearchActive are shared by the whole program, so the tests
 * read them directly and rely on each new window to fill them again.
 */
#include "immutable.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "testfolder.h"
#include "ui/main/main.h"
#include "windowhelpers.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Marks the checked entry with " *", so one comparison covers names, order and the active group.
// The text is taken raw: an ampersand in a name shows up doubled.
QStringList menuEntries(const QMenu* menu) {
    QStringList entries;
    for (const QAction* entry : menu->actions())
        entries.append(entry->text() + (entry->isChecked() ? " *" : ""));
    return entries;
}

// The number of the picture is kept in the action's data. The tests expect 7 while no search is on
// and 8 during one.
int searchImage(const TQuilloryMF& window) {
    return window.btn12Button->data().toInt();
}

// What a screen reader reads for an accessible object: its name.
QString spoken(QAccessibleInterface* object) {
    return object ? object->text(QAccessible::Name) : QStringLiteral("<none>");
}

// The interface may be null when Qt has none for the object. The other overload deals with that.
QString spoken(QObject* object) {
    return spoken(QAccessible::queryAccessibleInterface(object));
}

// The names of an object's accessible children in the given role.
QStringList spokenChildren(QObject* object, QAccessible::Role role) {
    QStringList names;
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(object);
    // Testing the parent in the loop condition makes an object without an interface yield an empty
    // list.
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        // A child index can give a null interface, so it is tested before its role is read.
        if (QAccessibleInterface* child = parent->child(i); child && child->role() == role)
            names.append(spoken(child));
    }
    return names;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void firstStart();
    void listOrderAndSearch();
    void modelTellsOtherViews();
    void searchMatches_data();
    void searchMatches();
    void switchingGroupEndsSearch();
    void titleColumnFollowsScrollBar();
    void addGroup_data();
    void addGroup();
    void addGroupDuringSearch();
    void removeGroup_data();
    void removeGroup();
    void groupThatCannotGoStays_data();
    void groupThatCannotGoStays();
    void removeGroupOfTwoNamesRefused();
    void removeGroupRefusedWhenSecondNameArrives();
    void startUpGoesOnAfterError();
    void startUpRepairsActiveGroupAndEmptyRoot();
    void groupMenuShowsNamesExactly();
    void statusLineShowsNameLiterally_data();
    void statusLineShowsNameLiterally();
    void screenReadersReadWhatIsShown();
};

// Starts with an empty folder. The window has to create the root index and the "Default" group
// without asking or reporting anything.
void TestMainWindow::firstStart() {
    TestFolder folder;
    ScriptedPrompts prompts;
    TQuilloryMF window;
    QCOMPARE(menuEntries(window.pm1), QStringList({"Default *"}));
    // The status line holds two spaces, the name in capitals, and the place of the active group,
    // counted from 1, out of the number of groups.
    QCOMPARE(window.pnl3->text(), QString("  DEFAULT [1/1]"));
    QCOMPARE(window.lv1->model()->rowCount(), 0);
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\n"));
    QVERIFY(QFileInfo(folder.path("Notes/Default")).isDir());
    // A group without notes has a folder but no index until there is something to list.
    QVERIFY(!folder.exists("Notes/Default/Index.txt"));
    QCOMPARE(window.windowTitle(), QString("Quillory v1.3"));
    QVERIFY(prompts.shown.isEmpty());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(QApplication::focusWidget(), window.lv1);
}

void TestMainWindow::listOrderAndSearch() {
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:Alpha\r\n2:beta\r\n3:ALPHABET\r\n");
    TQuilloryMF window;
    // The index is written oldest first and shown newest first. The number is the place in the
    // file, so the last line, "ALPHABET", comes on top as 3.
    QCOMPARE(shownRows(window), QStringList({"3 ALPHABET", "2 beta", "1 Alpha"}));
    // Showing the rows reads them without copying: one list serves under both names.
    QVERIFY(ShownNotes.isSharedWith(Notes));
    QCOMPARE(searchImage(window), 7);

    window.btn12->setText("alp");
    // Letter case does not matter, so "alp" finds both, and the hits are numbered afresh from 1.
    // "ALPHABET" was 3 and is now 2.
    QCOMPARE(shownRows(window), QStringList({"2 ALPHABET", "1 Alpha"}));
    QVERIFY(SearchActive);
    QCOMPARE(searchImage(window), 8);
    // Turns a number shown during a search into the position in the full list, counted from 0.
    // Number 2 is "ALPHABET", at position 2, and number 1 is "Alpha", at position 0. Without this
    // step a command would act on the wrong note.
    QCOMPARE(NotePosition(2), 2);
    QCOMPARE(NotePosition(1), 0);

    window.btn12->setText("alpz");
    QCOMPARE(shownRows(window), QStringList());
    // A search without hits is still a search: the list stays empty and does not fall back to all
    // notes.
    QVERIFY(SearchActive);
    QCOMPARE(searchImage(window), 8);

    // During a search the button clears the text, which also ends the search and brings the old
    // numbers back.
    window.btn12Button->trigger();
    QCOMPARE(window.btn12->text(), QString());
    QCOMPARE(shownRows(window), QStringList({"3 ALPHABET", "2 beta", "1 Alpha"}));
    QVERIFY(!SearchActive);
    QCOMPARE(searchImage(window), 7);
}

void TestMainWindow::modelTellsOtherViews() {
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:Alpha\r\n2:beta\r\n3:ALPHABET\r\n");
    TQuilloryMF window;
    // A filter over the list sees a row only when the model says what it shows.
    QSortFilterProxyModel alpha;
    alpha.setSourceModel(window.lv1->model());
    alpha.setFilterKeyColumn(1);
    // Anchored and with letter case counting, so "ALPHABET" does not pass.
    alpha.setFilterRegularExpression("^Alpha$");
    const auto filtered = [&alpha] {
        QStringList rows;
        for (int i = 0; i < alpha.rowCount(); ++i)
            rows.append(alpha.index(i, 0).data().toString() + ' ' +
                        alpha.index(i, 1).data().toString());
        return rows;
    };
    QCOMPARE(filtered(), QStringList({"1 Alpha"}));

    // Fewer rows: the rows that stay show other notes.
    window.btn12->setText("alp");
    // "Alpha" moved up from the third row to the second, which showed "beta" before. A model that
    // reported only the removed row would leave the filter with its old verdict on the second row.
    QCOMPARE(filtered(), QStringList({"1 Alpha"}));
    // More rows.
    window.btn12->setText(QString());
    QCOMPARE(filtered(), QStringList({"1 Alpha"}));
    // As many rows, all of them read afresh.
    folder.write("Notes/Default/Index.txt", "1:Gamma\r\n2:Alpha\r\n3:beta\r\n");
    // The count stays at three, so no row is added or removed, and only a notice of changed
    // contents can tell the filter to look again. "Alpha" is now the second line of the file,
    // hence number 2.
    window.FillTListView(false);
    QCOMPARE(filtered(), QStringList({"2 Alpha"}));
}

// The expected numbers count the hits alone, from 1 at the bottom, and are not the ids in the
// index.
void TestMainWindow::searchMatches_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("non-ASCII letter case") << "ärger" << QStringList({"1 ÄRGER im Büro"});
    // Capitals and small letters have to match beyond ASCII too: "ä" finds "Ä".
    QTest::newRow("two spaces") << "  " << QStringList({"1 two  spaces"});
    // Spaces are searched like any other character and not trimmed. Both titles that hold a space
    // are found, and "straße" is not.
    QTest::newRow("one space") << " " << QStringList({"2 two  spaces", "1 ÄRGER im Büro"});
    // 42 is the id of the note with two spaces. Only titles are searched.
    QTest::newRow("only in an id") << "42" << QStringList();
    QTest::newRow("only in a body") << "secret" << QStringList();
    // Full upper-casing turns "ß" into "SS", and then "ss" would find "straße". The comparison
    // maps one character to one, so it does not.
    QTest::newRow("no ß to SS") << "ss" << QStringList();
    QTest::newRow("ß itself") << "STRAßE" << QStringList({"1 straße"});
}

void TestMainWindow::searchMatches() {
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    TestFolder folder;
    folder.write("Notes/Default/Index.txt",
                 QString("40:ÄRGER im Büro\r\n41:straße\r\n42:two  spaces\r\n").toUtf8());
    folder.write("Notes/Default/41", "\xEF\xBB\xBF"
                                     "secret");
    TQuilloryMF window;
    window.btn12->setText(text);
    QCOMPARE(shownRows(window), rows);
}

// A search belongs to the group it was typed in. If the text stayed, the new group would open with
// most or all of its notes hidden.
void TestMainWindow::switchingGroupEndsSearch() {
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    folder.write("Notes/Default/Index.txt", "1:plan\r\n2:other\r\n");
    folder.write("Notes/Work/Index.txt", "1:w1\r\n2:w2\r\n3:w3\r\n");
    TQuilloryMF window;
    window.btn12->setText("plan");
    QCOMPARE(shownRows(window), QStringList({"1 plan"}));
    window.pm1->actions()[1]->trigger();
    QCOMPARE(window.btn12->text(), QString());
    QVERIFY(!SearchActive);
    // ActiveGroup counts from 0 while the status line counts from 1, so 1 here is the same group
    // as "[2/2]" below.
    QCOMPARE(ActiveGroup, 1);
    QCOMPARE(shownRows(window), QStringList({"3 w3", "2 w2", "1 w1"}));
    QCOMPARE(menuEntries(window.pm1), QStringList({"Default", "Work *"}));
    QCOMPARE(window.pnl3->text(), QString("  WORK [2/2]"));

    window.btn12->setText("w");
    // Choosing the group that is already active ends the search just the same.
    window.pm1->actions()[1]->trigger();
    QCOMPARE(window.btn12->text(), QString());
    QCOMPARE(shownRows(window).size(), 3);
}

// The title column takes the width that is left, and has to shrink when the vertical scroll bar
// appears. Otherwise the list would also scroll sideways.
void TestMainWindow::titleColumnFollowsScrollBar() {
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:a\r\n");
    TQuilloryMF window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.lv1->resize(978, 300);
    // Makes sure that the size took effect, since the expected column width below holds for this
    // list width only.
    QCOMPARE(window.lv1->width(), 978);
    // The other 104 pixels of the 978 are not the title column's.
    QCOMPARE(window.lv1->columnWidth(1), 874);

    // Two hundred rows cannot fit into a height of 300 pixels, so the scroll bar has to come.
    QByteArray many;
    for (int id = 1; id <= 200; ++id)
        many += QByteArray::number(id) + ":note\r\n";
    folder.write("Notes/Default/Index.txt", many);
    window.FillTListView(false);
    // The layout settles in the event loop, so this check and the one on the width wait and try
    // again.
    QTRY_VERIFY(window.lv1->verticalScrollBar()->isVisible());
    // The width of the bar depends on the style, so it is asked for and not written down. With a
    // bar of 16 pixels the column would be 858 wide.
    const int scrollBar =
        window.lv1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window.lv1);
    QTRY_COMPARE(window.lv1->columnWidth(1), 874 - scrollBar);
}

// An empty info column means that no message may appear. Rows that expect the list from before
// also expect that nothing was written.
void TestMainWindow::addGroup_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("info");
    const QStringList before{"Default", "Ärger"};
    // Blanks, tabs and line ends around the name are dropped before it is checked and stored.
    QTest::newRow("trimmed") << "  \tWork \n" << QStringList({"Default", "Ärger", "Work"}) << "";
    // An answer of blanks only is treated like a cancelled question: no group and no message.
    QTest::newRow("empty") << "   " << before << "";
    QTest::newRow("cancelled") << "" << before << "";
    QTest::newRow("ASCII case duplicate")
        << "DEFAULT" << before << "Group with same name already exists.";
    // Windows and FAT sticks keep these in one folder.
    QTest::newRow("non-ASCII case differs")
        << "ärger" << before << "Group with same name already exists.";
    QTest::newRow("non-ASCII upper case")
        << "ÄRGER" << before << "Group with same name already exists.";
    const QString tooLong = "This group name is too long. Choose a shorter one.";
    const QString characters =
        "A group name cannot hold \\ / : * ? \" < > | or control characters.";
    // The root index lies beside the group folders under the name "Index.txt". A group of that
    // name in any letter case would want the same path.
    QTest::newRow("index file name")
        << "index.TXT" << before << "\"index.TXT\" is a reserved name and cannot be a group name.";
    QTest::newRow("256 UTF-16 units") << QString(256, 'a') << before << tooLong;
    // The length is also limited in bytes. This character takes three bytes in UTF-8, so 100 of
    // them make 300, although they are only 100 UTF-16 units.
    QTest::newRow("300 bytes of UTF-8") << QString(100, QChar(0x4E00)) << before << tooLong;
    QTest::newRow("path separator") << "a/b" << before << characters;
    QTest::newRow("backslash") << "a\\b" << before << characters;
    QTest::newRow("dot dot") << ".." << before
                             << "\"..\" is a reserved name and cannot be a group name.";
    QTest::newRow("device name") << "con" << before
                                 << "\"con\" is a reserved name and cannot be a group name.";
    // The escape ends at the "z", which is not a hexadecimal digit, so the name is an "a", one
    // control character and a "z".
    QTest::newRow("control character") << "a\x01z" << before << characters;
    QTest::newRow("trailing dot")
        << "notes." << before
        << "A group name cannot begin with a space or end with a dot or a space.";
}

// Goes through the whole command for each answer: the question, the list in memory, the index on
// disk and any message that follows.
void TestMainWindow::addGroup() {
    QFETCH(QString, answer);
    QFETCH(QStringList, groups);
    QFETCH(QString, info);
    TestFolder folder;
    writeGroups(folder, {"Default", "Ärger"});
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // The answers have to be in place before the click, because the question is asked and answered
    // inside it.
    prompts.texts = {answer};
    window.btn9->click();
    QCOMPARE(prompts.shown.first().caption, QString("Group+"));
    QCOMPARE(prompts.shown.first().text, QString("Enter group name."));
    QCOMPARE(Groups, groups);
    QStringList written;
    for (const QString& group : groups)
        written.append(group + "\r\n");
    // The index has to agree with the list in memory after a refusal as well as after a success.
    QCOMPARE(QString::fromUtf8(folder.read("Notes/Index.txt")), written.join(""));
    if (info.isEmpty()) {
        QCOMPARE(prompts.kinds(), QStringList({"ask"}));
    } else {
        QCOMPARE(prompts.kinds(), QStringList({"ask", "inform"}));
        QCOMPARE(prompts.shown.last().caption, QString("Info"));
        QCOMPARE(prompts.shown.last().text, info);
    }
    // The test starts with two groups, so three names mean that the answer was accepted. The new
    // group then becomes the active one.
    if (groups.size() == 3) {
        QCOMPARE(ActiveGroup, 2);
        QVERIFY(QFileInfo(folder.path("Notes/" + groups[2])).isDir());
        QCOMPARE(menuEntries(window.pm1).last(), groups[2] + " *");
        // Only the end is compared, six characters, because the name in front of it is shown in
        // capitals.
        QCOMPARE(window.pnl3->text().right(6), QString(" [3/3]"));
    } else {
        QCOMPARE(ActiveGroup, 0);
    }
}

// A new group becomes active at once, so a running search has to end as it does when the group is
// switched. The list is empty because the new group has no notes, not because "plan" finds none.
void TestMainWindow::addGroupDuringSearch() {
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:plan\r\n");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.btn12->setText("plan");
    prompts.texts = {"Work"};
    window.AddGroup();
    QCOMPARE(window.btn12->text(), QString());
    QVERIFY(!SearchActive);
    QCOMPARE(shownRows(window), QStringList());
    QCOMPARE(window.pnl3->text(), QString("  WORK [2/2]"));
}

// The active column counts from 0. What matters afterwards is the name of the active group, since
// its number can change when a group before it goes.
void TestMainWindow::removeGroup_data() {
    QTest::addColumn<int>("active");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("activeName");
    const QStringList all{"Default", "Bb", "Cc", "Dd"};
    // "Dd" stays active although its number drops from 3 to 2.
    QTest::newRow("other group, last active")
        << 3 << "bb" << true << QStringList({"Default", "Cc", "Dd"}) << "Dd";
    // Nothing follows the removed group, so the one before it becomes active.
    QTest::newRow("active last group")
        << 3 << "Dd" << true << QStringList({"Default", "Bb", "Cc"}) << "Cc";
    // Blanks around the answer and its letter case do not matter. "Cc" is the active group here,
    // with number 2.
    QTest::newRow("group before the active one")
        << 2 << " BB " << true << QStringList({"Default", "Cc", "Dd"}) << "Dd";
    // The group that moves up into the freed place becomes active: number 2 is "Dd" once "Cc" has
    // gone.
    QTest::newRow("active third group")
        << 2 << "cC" << true << QStringList({"Default", "Bb", "Dd"}) << "Dd";
    QTest::newRow("answered No") << 2 << "bb" << false << all << "Cc";
    // The default group cannot be removed, however its name is typed.
    QTest::newRow("default in any case") << 0 << "  DeFault " << true << all << "Default";
    QTest::newRow("no such group") << 0 << "Ee" << true << all << "Default";
    QTest::newRow("empty") << 0 << "" << true << all << "Default";
}

void TestMainWindow::removeGroup() {
    QFETCH(int, active);
    QFETCH(QString, answer);
    QFETCH(bool, confirmed);
    QFETCH(QStringList, groups);
    QFETCH(QString, activeName);
    TestFolder folder;
    writeGroups(folder, {"Default", "Bb", "Cc", "Dd"});
    folder.write("Notes/Bb/1", "note");
    // Has to be written before the window is made, because the active group is read while it
    // starts.
    folder.write("Quillory.ini", "[General]\r\nActiveGroup=" + QByteArray::number(active) + "\r\n");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    QCOMPARE(ActiveGroup, active);
    prompts.texts = {answer};
    prompts.confirmations = {confirmed};
    window.btn11->click();

    QCOMPARE(Groups, groups);
    QCOMPARE(Groups[ActiveGroup], activeName);
    // Exactly one entry may be checked, so a mark left on the old group fails here too.
    QCOMPARE(menuEntries(window.pm1).filter(" *"), QStringList({activeName + " *"}));
    // Folders and list have to agree both ways: a removed group loses its folder and a kept one
    // does not.
    for (const char* group : {"Default", "Bb", "Cc", "Dd"})
        QCOMPARE(QFileInfo(folder.path(QString("Notes/") + group)).isDir(), groups.contains(group));
    QStringList written;
    for (const QString& group : groups)
        written.append(group + "\r\n");
    QCOMPARE(QString::fromUtf8(folder.read("Notes/Index.txt")), written.join(""));
    const bool asked = prompts.kinds().contains("confirm");
    // The question comes when a group was removed, which leaves three, or when the answer to it
    // was No. For the default group, an unknown name or an empty one the command stops before it.
    QCOMPARE(asked, groups.size() == 3 || !confirmed);
    if (asked)
        QCOMPARE(prompts.shown.last().text,
                 QString("Do you really want to \n delete entered group.?"));
}

// A group whose folder cannot go aside, whose root index cannot let go of it, or whose notes the
// trash cannot take, stays listed with every note, and the user is told once why.
void TestMainWindow::groupThatCannotGoStays_data() {
    QTest::addColumn<QString>("locked");
    QTest::newRow("the group's folder") << "Notes/Work";
    QTest::newRow("the root index") << "Notes/Index.txt";
    // The folder name begins with a space, which a group name may not, so no group can take it.
    QTest::newRow("the trash") << "Notes/ trash";
}

void TestMainWindow::groupThatCannotGoStays() {
    QFETCH(QString, locked);
#ifdef Q_OS_WIN
    if (locked.endsWith(" trash"))
        QSKIP("a folder held open on Windows still takes new files");
#endif
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    folder.write("Notes/Work/Index.txt", "1:kept\r\n");
    // The literal is split because a hexadecimal escape runs on as long as digits follow, and the
    // "b" of "body" would be read as one.
    folder.write("Notes/Work/1", "\xEF\xBB\xBF"
                                 "body");
    // The folder has to exist already for the row that locks it.
    QDir().mkpath(folder.path("Notes/ trash"));
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // Made after the window, so the lock does not disturb the start. As the last of the objects it
    // is also destroyed first, before the folder it refers to.
    const Immutable immutable({folder.path(locked)});
    if (!immutable.ok())
        QSKIP("chattr +i needs root and a file system that has it");
    prompts.texts = {"work"};
    prompts.confirmations = {true};
    window.btn11->click();

    QCOMPARE(prompts.kinds(), QStringList({"ask", "confirm", "error"}));
    // The message has to name the very path that could not be changed, or the user could not tell
    // which of the three it was.
    QVERIFY2(prompts.shown.last().text.contains(folder.path(locked)),
             qPrintable(prompts.shown.last().text));
    // The removal has to be taken back as a whole: list, menu, index and note all stand as before,
    // even when the failure comes after the first steps.
    QCOMPARE(Groups, QStringList({"Default", "Work"}));
    QCOMPARE(menuEntries(window.pm1), QStringList({"Default *", "Work"}));
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nWork\r\n"));
    QCOMPARE(folder.read("Notes/Work/1"), QByteArray("\xEF\xBB\xBF"
                                                     "body"));
    // The trash, made for the note's record, keeps nothing of a group that stayed.
    QCOMPARE(QDir(folder.path("Notes")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({" trash", "Default", "Work"}));
    QCOMPARE(QDir(folder.path("Notes/ trash")).entryList(QDir::Files | QDir::Hidden),
             QStringList());
}

// "Work" and "work" are separate folders here, but one and the same where letter case does not
// count. Removing either could take the notes of both, so the command refuses.
void TestMainWindow::removeGroupOfTwoNamesRefused() {
#ifdef Q_OS_WIN
    QSKIP("two folders whose names differ in letter case alone: on NTFS they are one");
#endif
    TestFolder folder;
    writeGroups(folder, {"Default", "Work", "work"});
    folder.write("Notes/Work/Index.txt", "1:upper\r\n");
    folder.write("Notes/Work/1", "upper");
    folder.write("Notes/work/Index.txt", "1:lower\r\n");
    folder.write("Notes/work/1", "lower");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // Both spellings get the same message, which names "Work" first. Typing one of the names
    // exactly does not choose that group.
    for (const QString answer : {"work", "WORK"}) {
        prompts.texts = {answer};
        window.btn11->click();
        QCOMPARE(prompts.kinds().last(), QString("inform"));
        QVERIFY(prompts.shown.last().text.startsWith(
            "The group \"Work\" is not removed: its name differs from \"work\" only in capital "
            "letters"));
    }
    // The refusal comes before the confirmation, so the user is not asked about something that
    // will not be done.
    QVERIFY(!prompts.kinds().contains("confirm"));
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nWork\r\nwork\r\n"));
    QCOMPARE(folder.read("Notes/Work/1"), QByteArray("upper"));
    QCOMPARE(folder.read("Notes/work/1"), QByteArray("lower"));
}

// A root index that another computer's merge gives a second name of the folder while the
// user confirms: the folder stays.
void TestMainWindow::removeGroupRefusedWhenSecondNameArrives() {
    // Changes the index from inside the confirmation, the moment between the first check and the
    // removal. The folder pointer is not owned and has to be set before the question comes.
    struct ArrivingName : ScriptedPrompts {
        const TestFolder* folder = nullptr;
        bool confirm(QWidget* parent, const QString& text) override {
            folder->write("Notes/Index.txt", "Default\r\nWork\r\nwork\r\n");
            // The scripted answer is still Yes, so it is the changed index and not the user that
            // stops the removal.
            return ScriptedPrompts::confirm(parent, text);
        }
    };
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    folder.write("Notes/Work/Index.txt", "1:upper\r\n");
    folder.write("Notes/Work/1", "upper");
    ArrivingName prompts;
    prompts.folder = &folder;
    prompts.texts = {"work"};
    prompts.confirmations = {true};
    TQuilloryMF window;
    window.btn11->click();
    // The message after the confirmation shows that the index is read again once the user has
    // agreed. With the names read earlier the folder would have gone.
    QCOMPARE(prompts.kinds(), QStringList({"ask", "confirm", "inform"}));
    QVERIFY(prompts.shown.last().text.contains("was changed outside Quillory"));
    QCOMPARE(folder.read("Notes/Index.txt"), QByteArray("Default\r\nWork\r\nwork\r\n"));
    QCOMPARE(folder.read("Notes/Work/1"), QByteArray("upper"));
}

void TestMainWindow::startUpGoesOnAfterError() {
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    // rmdir() removes an empty folder only, which this one still is.
    QDir().rmdir(folder.path("Notes/Work"));
    // A folder in the place of the index file makes reading it fail on every platform, without any
    // need for special rights.
    QDir().mkpath(folder.path("Notes/Default/Index.txt"));
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // One error only: the missing folder of "Work" is not reported at the start.
    QCOMPARE(prompts.kinds(), QStringList({"error"}));
    QVERIFY(prompts.shown[0].text.contains(folder.path("Notes/Default/Index.txt")));
    QCOMPARE(prompts.shown[0].text.back(), QChar('.'));
    QCOMPARE(menuEntries(window.pm1), QStringList({"Default *", "Work"}));
    // The start leaves a missing folder alone and does not create it again, although the group
    // stays listed.
    QVERIFY(!folder.exists("Notes/Work"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// An index that exists but is empty is treated like a missing one and gets the default group. A
// stored number beyond the list falls back to 0: only number 0 exists here, so 7 cannot be used.
void TestMainWindow::startUpRepairsActiveGroupAndEmptyRoot() {
    TestFolder folder;
    folder.write("Notes/Index.txt", "");
    folder.write("Quillory.ini", "[General]\r\nActiveGroup=7\r\n");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(Groups, GArray({"Default"}));
    QCOMPARE(ActiveGroup, 0);
    QCOMPARE(window.pnl3->text(), QString("  DEFAULT [1/1]"));
}

void TestMainWindow::groupMenuShowsNamesExactly() {
    TestFolder folder;
    writeGroups(folder, {"Default", "R&D"});
    TQuilloryMF window;
    // In a menu a single ampersand marks the shortcut letter and is not shown. Doubled, it appears
    // as one.
    QCOMPARE(window.pm1->actions()[1]->text(), QString("R&&D"));
    window.pm1->actions()[1]->trigger();
    // The status line does not treat the ampersand that way, so the name appears there with one.
    QCOMPARE(window.pnl3->text(), QString("  R&D [2/2]"));
}

void TestMainWindow::statusLineShowsNameLiterally_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("percent and digit") << "50%1"
                                       << "50%1";
    // If the name were put in with QString::arg and more arguments followed, its own "%1" or "%L1"
    // would be filled in as well. It has to come out unchanged.
    QTest::newRow("every placeholder") << "%1%2%3 %L1"
                                       << "%1%2%3 %L1";
    // QString::toUpper() would write "STRASSE". The status line keeps to one character for one, so
    // the "ß" stays.
    QTest::newRow("sharp s stays one letter") << "Straße"
                                              << "STRAßE";
    QTest::newRow("ligature stays one letter") << "\uFB01le"
                                               << "\uFB01LE";
    QTest::newRow("dotless and dotted i") << "ıi"
                                          << "II";
    // Such a character takes two UTF-16 units. Upper-casing unit by unit would leave it as it is,
    // so the pair has to be handled as one character.
    QTest::newRow("outside the basic plane") << "\U00010428x"
                                             << "\U00010400X";
    // Brackets in the name must not be mixed up with those around the counter that follows.
    QTest::newRow("brackets") << "[a] [1 9]"
                              << "[A] [1 9]";
}

// The name as it is, upper-cased one character into one, as the search compares titles.
void TestMainWindow::statusLineShowsNameLiterally() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    TestFolder folder;
    writeGroups(folder, {"Default", name});
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.pm1->actions()[1]->trigger();
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(window.pnl3->text(), "  " + shown + " [2/2]");
}

void TestMainWindow::screenReadersReadWhatIsShown() {
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    // The second note has an empty title, to check that its row is read as "2" alone, with no
    // blank after the number.
    folder.write("Notes/Default/Index.txt", "1:older\r\n2:\r\n3:50% of %1\r\n");
    TQuilloryMF window;
    // Makes Qt act as if a screen reader were listening, so changes are reported to the accessible
    // objects. It applies to the whole process and is not turned off again here.
    QAccessible::setActive(true);
    QCOMPARE(spoken(window.pnl3), QString("  DEFAULT [1/2]"));
    window.pm1->actions()[1]->trigger();
    // The name has to follow the text when the group changes, not stay as it was when first asked
    // for.
    QCOMPARE(spoken(window.pnl3), QString("  WORK [2/2]"));
    window.pm1->actions()[0]->trigger();

    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(window.lv1)->tableInterface();
    QVERIFY(table);
    // The first column is read as number and title together, so moving down the list tells which
    // note each row is. The second column is read as the title alone.
    const QStringList rows = {"3 50% of %1", "2", "1 older"};
    for (int row = 0; row < rows.size(); ++row) {
        const QString title = window.lv1->model()->index(row, 1).data().toString();
        QCOMPARE(spoken(table->cellAt(row, 0)), rows[row]);
        QCOMPARE(spoken(table->cellAt(row, 1)), title);
    }
    QCOMPARE(spokenChildren(window.lv1, QAccessible::ColumnHeader),
             QStringList({"Number", "Title"}));
    QCOMPARE(spokenChildren(window.lv1, QAccessible::RowHeader), QStringList({"3", "2", "1"}));

    QCOMPARE(spokenChildren(window.btn12, QAccessible::Button), QStringList({"Search"}));
    window.btn12->setText("older");
    // The same button does something else during a search, so its spoken name has to change along
    // with its picture.
    QCOMPARE(spokenChildren(window.btn12, QAccessible::Button), QStringList({"Clear search"}));
    // The table interface fetched before the search has to tell the new rows: "older" is the only
    // hit and now stands in the first row as number 1.
    QCOMPARE(spoken(table->cellAt(0, 0)), QString("1 older"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
