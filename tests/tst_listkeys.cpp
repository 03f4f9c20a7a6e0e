// The note list's keys and selection, driven by real key events.
#include "editorrun.h"
#include "focusedwindow.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "testfolder.h"
#include "ui/main/main.h"
#include "windowhelpers.h"

#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QtTest>

namespace {
const QByteArray kMark = "\xEF\xBB\xBF";

// The group Default with the notes 1:apple ... 5:elder, each with its body.
void writeFruit(const TestFolder& folder) {
    writeGroups(folder, {"Default", "Work"});
    const QStringList titles{"apple", "banana", "cherry", "date", "elder"};
    QByteArray index;
    // Ids count from 1 and titles from 0, so id 1 takes titles[0], apple. The list shows the last
    // index line on top, so its rows run elder, date, cherry, banana, apple.
    for (int id = 1; id <= titles.size(); ++id) {
        index += QByteArray::number(id) + ':' + titles[id - 1].toUtf8() + "\r\n";
        folder.write("Notes/Default/" + QString::number(id), kMark + titles[id - 1].toUtf8());
    }
    folder.write("Notes/Default/Index.txt", index);
}

// Presses keys written like "Down", "Shift+End", "Ctrl+Home" on a widget.
void press(QWidget* widget, const QString& keys) {
    // Each word between spaces is one key press. Empty words are skipped, so an empty string
    // presses nothing.
    for (const QString& key : keys.split(' ', Qt::SkipEmptyParts)) {
        const QKeySequence sequence(key);
        // A word holds one combination, so the first is the whole key: "Shift+End" gives Key_End
        // with the Shift modifier.
        const QKeyCombination combination = sequence[0];
        QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
    }
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data is not a test itself: it
// fills the table for the slot of the same name, which then runs once per row.
class TestListKeys : public QObject {
    Q_OBJECT

private slots:
    void navigationSelects_data();
    void navigationSelects();
    void commandsAfterHomeAndEnd_data();
    void commandsAfterHomeAndEnd();
    void oneSearchResultCanBeSelected();
    void keypadKeysInTheSearchBox();
    void selectionFollowsTheNotes();
    void groupSwitchSelectsNothing();
};

void TestListKeys::navigationSelects_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("current");
    // Nothing is current at first, so the first Down lands on the top row and does not step past
    // it to date.
    QTest::newRow("first Down") << "Down" << QStringList({"elder"}) << "elder";
    QTest::newRow("first Up") << "Up" << QStringList({"elder"}) << "elder";
    QTest::newRow("Home") << "Home" << QStringList({"elder"}) << "elder";
    QTest::newRow("End") << "End" << QStringList({"apple"}) << "apple";
    QTest::newRow("Down Down") << "Down Down" << QStringList({"date"}) << "date";
    QTest::newRow("End Up") << "End Up" << QStringList({"banana"}) << "banana";
    QTest::newRow("Down then Up on the top row") << "Down Up" << QStringList({"elder"}) << "elder";
    // Ctrl+Space takes the selection off elder but leaves it current. Home then has nowhere to
    // move and must still select the row.
    QTest::newRow("Home on the top row, after Ctrl+Space")
        << "Down Ctrl+Space Home" << QStringList({"elder"}) << "elder";
    QTest::newRow("Page Down") << "PgDown" << QStringList({"apple"}) << "apple";
    QTest::newRow("Page Up") << "End PgUp" << QStringList({"elder"}) << "elder";
    // Ctrl+Down twice moves the current row from 0 to 2, cherry, while the selection stays on
    // elder.
    QTest::newRow("Ctrl moves the focus alone")
        << "Down Ctrl+Down Ctrl+Down" << QStringList({"elder"}) << "cherry";
    QTest::newRow("Ctrl+End") << "Down Ctrl+End" << QStringList({"elder"}) << "apple";
    QTest::newRow("Shift extends")
        << "Down Shift+Down Shift+Down" << QStringList({"elder", "date", "cherry"}) << "cherry";
    QTest::newRow("Shift+End from the top")
        << "Home Shift+End" << QStringList({"elder", "date", "cherry", "banana", "apple"})
        << "apple";
}

void TestListKeys::navigationSelects() {
    QFETCH(QString, keys);
    QFETCH(QStringList, selected);
    QFETCH(QString, current);
    TestFolder folder;
    // The files must be in place before the window is constructed, because it loads the groups and
    // notes then.
    writeFruit(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    showFocused(window);
    press(window.lv1, keys);
    QCOMPARE(selectedTitles(window), selected);
    // Checked apart from the selection, since the Ctrl keys separate the two. Column 1 holds the
    // title.
    QCOMPARE(window.lv1->currentIndex().siblingAtColumn(1).data().toString(), current);
}

void TestListKeys::commandsAfterHomeAndEnd_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("index");
    QTest::newRow("Home Delete") << "Home Delete"
                                 << QByteArray("1:apple\r\n2:banana\r\n3:cherry\r\n4:date\r\n");
    QTest::newRow("End Delete") << "End Delete"
                                << QByteArray("2:banana\r\n3:cherry\r\n4:date\r\n5:elder\r\n");
    QTest::newRow("End, keypad Del")
        << "End Del" << QByteArray("2:banana\r\n3:cherry\r\n4:date\r\n5:elder\r\n");
}

void TestListKeys::commandsAfterHomeAndEnd() {
    QFETCH(QString, keys);
    QFETCH(QByteArray, index);
    TestFolder folder;
    writeFruit(folder);
    ScriptedPrompts prompts;
    prompts.confirmations = {true};
    TQuilloryMF window;
    showFocused(window);
    press(window.lv1, keys.section(' ', 0, 0));
    if (keys.endsWith("keypad Del"))
        QTest::keyClick(window.lv1, Qt::Key_Delete, Qt::KeypadModifier);
    else
        press(window.lv1, keys.section(' ', 1));
    QCOMPARE(prompts.kinds(), QStringList({"confirm"}));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), index);
}

void TestListKeys::oneSearchResultCanBeSelected() {
    TestFolder folder;
    writeFruit(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    showFocused(window);
    press(window.lv1, "Down Ctrl+Space"); // a current row, nothing selected
    QVERIFY(selectedRows(window).isEmpty());
    window.btn12->setFocus();
    QTest::keyClicks(window.btn12, "ban");
    window.lv1->setFocus();
    // Clearing the selection leaves the current row as it was. From the second key on, the only
    // row may already be current, so the keys have to select it without a move.
    for (const char* key : {"Down", "Up", "Home", "End"}) {
        window.lv1->clearSelection();
        press(window.lv1, key);
        QVERIFY2(selectedTitles(window) == QStringList({"banana"}), key);
    }
}

// The keypad's Del and Enter act on the selected note even while the search box has the focus.
// That note is elder: Home picks it, and the search for "e" keeps it in the list.
void TestListKeys::keypadKeysInTheSearchBox() {
    TestFolder folder;
    writeFruit(folder);
    ScriptedPrompts prompts;
    // The No keeps elder, so the Enter below still has a note to open.
    prompts.confirmations = {false};
    TQuilloryMF window;
    showFocused(window);
    press(window.lv1, "Home");
    window.btn12->setFocus();
    QTest::keyClicks(window.btn12, "e");
    QTest::keyClick(window.btn12, Qt::Key_Home);
    QTest::keyClick(window.btn12, Qt::Key_Delete, Qt::KeypadModifier);
    QCOMPARE(window.btn12->text(), QString("e"));
    QCOMPARE(prompts.kinds(), QStringList({"confirm"}));

    const EditorRun run =
        runEditor([&] { QTest::keyClick(window.btn12, Qt::Key_Enter, Qt::KeypadModifier); },
                  [&](TForm2& editor) {
                      QCOMPARE(editor.edt1->text(), QString("elder"));
                      editor.close();
                  });
    // The comparison in the callback runs only if an editor opened, so without this check a key
    // that opened nothing would pass.
    QVERIFY(run.opened);
}

void TestListKeys::selectionFollowsTheNotes() {
    TestFolder folder;
    writeFruit(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    showFocused(window);
    press(window.lv1, "Down Down Down"); // cherry
    QCOMPARE(selectedTitles(window), QStringList({"cherry"}));

    window.btn12->setText("e"); // apple, cherry, date, elder
    QCOMPARE(selectedTitles(window), QStringList({"cherry"}));
    QCOMPARE(selectedRows(window), QList<int>({2}));
    // Only elder is left above cherry, which goes from row 2 to row 1. The selection is held by
    // note and not by row.
    window.btn12->setText("er"); // cherry, elder
    QCOMPARE(selectedTitles(window), QStringList({"cherry"}));
    window.btn12->setText("");
    QCOMPARE(selectedRows(window), QList<int>({2}));
    QCOMPARE(selectedTitles(window), QStringList({"cherry"}));

    // A search that hides the note ends its selection: no hidden note is ever acted on.
    window.btn12->setText("ban");
    QVERIFY(selectedRows(window).isEmpty());
    window.btn12->setText("");
    QVERIFY(selectedRows(window).isEmpty());

    // A reload of a changed index keeps the same notes selected.
    press(window.lv1, "End Shift+Up"); // apple, banana
    // End makes apple the anchor, and Shift+Up extends to banana, which becomes current. The
    // titles come in row order, top down.
    QCOMPARE(selectedTitles(window), QStringList({"banana", "apple"}));
    // fig goes in front in the index and so to the bottom of the list. The place of apple in the
    // index changes from 0 to 1 while its row stays 4, so a selection kept by index place would
    // end up on the wrong note.
    folder.write("Notes/Default/Index.txt",
                 "6:fig\r\n1:apple\r\n2:banana\r\n3:cherry\r\n4:date\r\n5:elder\r\n");
    window.reloadNotesKeepingView();
    QCOMPARE(selectedTitles(window), QStringList({"banana", "apple"}));
    QCOMPARE(window.lv1->currentIndex().siblingAtColumn(1).data().toString(), QString("banana"));
}

// The id 1 and the title apple exist in both groups, so a selection carried over by either would
// show up in Work. Going back must not revive the old selection either.
void TestListKeys::groupSwitchSelectsNothing() {
    TestFolder folder;
    writeFruit(folder);
    folder.write("Notes/Work/Index.txt", "1:apple\r\n");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    showFocused(window);
    press(window.lv1, "End"); // apple, 1, as in Work
    window.pm1->actions()[1]->trigger();
    QVERIFY(selectedRows(window).isEmpty());
    window.pm1->actions()[0]->trigger();
    QVERIFY(selectedRows(window).isEmpty());
}

QTEST_MAIN(TestListKeys)
#include "tst_listkeys.moc"
