// The search box's "titles and text", driven by real key events.
#include "focusedwindow.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "testfolder.h"
#include "ui/main/main.h"
#include "ui/main/textsearchmode.h"
#include "windowhelpers.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace {
const QByteArray kMark = "\xEF\xBB\xBF";

// Notes whose titles and bodies hold "plan" in every way that counts, and in ways that do not.
void writePlans(const TestFolder& folder) {
    writeGroups(folder, {"Default"});
    folder.write("Notes/Default/Index.txt", "1:Plan in the title\r\n2:apple\r\n3:banana\r\n"
                                            "4:cherry\r\n5:date\r\n6:elder\r\n");
    folder.write("Notes/Default/1", kMark + "nothing");
    folder.write("Notes/Default/2", kMark + "the PLAN is in the body");
    folder.write("Notes/Default/3", "caf\xE9 plan, not UTF-8");
    QDir().mkpath(folder.path("Notes/Default/4"));
    folder.write("Notes/Default/5", kMark + "first line\r\nsecond line with Plan\r\n");
}

void switchMode(QWidget* focused) {
    QTest::keyClick(focused, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
}

// From the list, as after a start: Ctrl+Shift+F and the text typed.
void searchText(TQuilloryMF& window, const char* text) {
    switchMode(window.lv1);
    QTest::keyClicks(window.btn12, text);
}

// What the box shows and a screen reader hears of it: placeholder, accessible name, and
// whether its image of the text search is there.
QString boxState(const TQuilloryMF& window) {
    const bool image = window.btn12->actions().contains(window.btn12TextMode->image());
    return window.btn12->placeholderText() + " | " +
           QAccessible::queryAccessibleInterface(window.btn12)->text(QAccessible::Name) +
           (image ? " | image" : "");
}
} // namespace

class TestTextSearch : public QObject {
    Q_OBJECT

private slots:
    void switchByKeys();
    void escAndClearButtonLeave();
    void wordsSayWhatTheSearchDoes();
    void findsTitlesAndBodiesNewestFirst();
    void selectionFollowsTheNotesFound();
    void reloadDuringSearchSearchesAgain();
};

void TestTextSearch::switchByKeys() {
    TestFolder folder;
    writePlans(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    showFocused(window);
    QCOMPARE(boxState(window), QString("Search titles | Search titles"));
    switchMode(window.lv1);
    QCOMPARE(boxState(window), QString("Search titles and text | Search titles and text | image"));
    QVERIFY(window.btn12->hasFocus());
    switchMode(window.btn12);
    QCOMPARE(boxState(window), QString("Search titles | Search titles"));
    QVERIFY(window.btn12->hasFocus());
}

void TestTextSearch::escAndClearButtonLeave() {
    TestFolder folder;
    writePlans(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    showFocused(window);
    // In "titles" Esc is the box's own as before: it leaves the text.
    window.btn12->setFocus();
    QTest::keyClicks(window.btn12, "pl");
    QTest::keyClick(window.btn12, Qt::Key_Escape);
    QCOMPARE(window.btn12->text(), QString("pl"));

    for (QWidget* focused : QList<QWidget*>{window.btn12, window.lv1}) {
        window.btn12->setText("plan");
        switchMode(window.btn12);
        QTRY_COMPARE(shownRows(window).size(), 3);
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Escape);
        QCOMPARE(window.btn12->text(), QString());
        QCOMPARE(boxState(window), QString("Search titles | Search titles"));
        QCOMPARE(shownRows(window).size(), 6);
        QVERIFY(!SearchActive);
    }

    searchText(window, "plan");
    window.btn12Button->trigger();
    QCOMPARE(window.btn12->text(), QString());
    QCOMPARE(boxState(window), QString("Search titles | Search titles"));
}

// Beside the status line the window says how many notes a search of the text found; the
// magnifier and the clear button say what a click does; the File menu's entry switches the
// mode and shows which is in force.
void TestTextSearch::wordsSayWhatTheSearchDoes() {
    TestFolder folder;
    writePlans(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    showFocused(window);
    const auto words = [&window] {
        return window.searchStatus->text() + " | " + window.btn12Button->toolTip() + " | " +
               window.btn12Button->text() +
               (window.btn12TextMode->entry()->isChecked() ? " | checked" : "");
    };
    QCOMPARE(words(), QString(" | Search | Search"));
    QCOMPARE(window.btn12TextMode->entry()->shortcut(),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    window.btn12TextMode->entry()->trigger();
    QCOMPARE(words(), QString(" | Search titles only | Search titles only | checked"));
    const QList<std::pair<const char*, QString>> searches{
        {"plan", "3 notes found"}, {"nothing", "1 note found"}, {"zzz", "No notes found"}};
    for (const auto& [text, found] : searches) {
        window.btn12->setText(text);
        QTRY_VERIFY(!window.btn12TextMode->isRunning());
        QCOMPARE(words(), found + " | Clear search | Clear search | checked");
    }
    switchMode(window.btn12);
    QCOMPARE(words(), QString(" | Clear search | Clear search"));
}

// A title, a body and a body's second line count; a body that is no UTF-8, a folder in a
// body's place and a missing body are passed over without a word.
void TestTextSearch::findsTitlesAndBodiesNewestFirst() {
    TestFolder folder;
    writePlans(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    showFocused(window);
    searchText(window, "plan");
    QTRY_COMPARE(shownRows(window), QStringList({"3 date", "2 apple", "1 Plan in the title"}));
    QVERIFY(!window.btn12TextMode->isRunning());
    QVERIFY(SearchActive);
    QCOMPARE(window.btn12Button->data().toInt(), 8);
    QCOMPARE(NotePosition(3), 4);
    QCOMPARE(NotePosition(2), 1);
    QVERIFY(prompts.shown.isEmpty());

    // Back to the titles: the same text finds the title alone, at once.
    switchMode(window.btn12);
    QCOMPARE(shownRows(window), QStringList({"1 Plan in the title"}));
    // Upper-cased one to one, as the titles are: "SS" is no "ß".
    folder.write("Notes/Default/6", kMark + "Straße");
    switchMode(window.btn12);
    window.btn12->setText("strasse");
    QTest::qWait(100);
    QTRY_VERIFY(!window.btn12TextMode->isRunning());
    QCOMPARE(shownRows(window), QStringList());
    window.btn12->setText("STRAßE");
    QTRY_COMPARE(shownRows(window), QStringList({"1 elder"}));
}

void TestTextSearch::selectionFollowsTheNotesFound() {
    TestFolder folder;
    writePlans(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    showFocused(window);
    QTest::keyClick(window.lv1, Qt::Key_Down);
    QTest::keyClick(window.lv1, Qt::Key_Down); // date
    QCOMPARE(selectedTitles(window), QStringList({"date"}));
    searchText(window, "plan");
    QTRY_COMPARE(shownRows(window).size(), 3);
    QCOMPARE(selectedTitles(window), QStringList({"date"}));
    QCOMPARE(window.lv1->currentIndex().siblingAtColumn(1).data().toString(), QString("date"));
    // Another program adds a note: the group is searched again, the same note selected.
    folder.write("Notes/Default/Index.txt",
                 "1:Plan in the title\r\n2:apple\r\n5:date\r\n7:fig plan\r\n");
    window.reloadNotesKeepingView();
    QTRY_COMPARE(shownRows(window),
                 QStringList({"4 fig plan", "3 date", "2 apple", "1 Plan in the title"}));
    QCOMPARE(selectedTitles(window), QStringList({"date"}));
    // A note that the text hides is no longer selected, and does not come back selected.
    QTest::keyClick(window.btn12, Qt::Key_Backspace);
    QTest::keyClicks(window.btn12, "x");
    QTRY_VERIFY(!window.btn12TextMode->isRunning());
    QVERIFY(selectedRows(window).isEmpty());
}

// A reload while the search still runs (here: before the list has taken anything it found)
// searches the reloaded notes: what it found in the notes before would point at other notes.
void TestTextSearch::reloadDuringSearchSearchesAgain() {
    TestFolder folder;
    writePlans(folder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    showFocused(window);
    searchText(window, "plan");
    QVERIFY(window.btn12TextMode->isRunning());
    folder.write("Notes/Default/Index.txt", "5:date\r\n7:fig\r\n");
    folder.write("Notes/Default/7", kMark + "plan B");
    window.FillTListView(false);
    QTRY_COMPARE(shownRows(window), QStringList({"2 fig", "1 date"}));
    QCOMPARE(NotePosition(2), 1);
}

QTEST_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
