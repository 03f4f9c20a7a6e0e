/*
 * Drives the note editor as a user does, through keys, buttons, menus, the clipboard and drops,
 * and checks the files and global flags left behind. Each test builds a TestFolder, then a main
 * window on it. runEditor() calls what opens the editor and runs the given steps inside it; the
 * steps end it with close(), Esc or done(0), or leave it to be shut by force. Where a question or
 * an error may come, a ScriptedPrompts object answers and records it. Afterwards the index and
 * body files are compared byte by byte or read through the store's own functions. Flags such as
 * Modified, ViewMode and EditorOpen are shared by the whole program, so several tests check that
 * they are reset.
 */
#include "editorrun.h"
#include "platform/profilefile.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "store/notebodies.h"
#include "testfolder.h"
#include "ui/editor/finddialog.h"
#include "ui/editor/historydialog.h"
#include "ui/main/main.h"
#include "windowhelpers.h"

#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {
// The UTF-8 byte order mark. Saved body files begin with it, so a body expected on disk is written
// as kMark plus its text.
const QByteArray kMark = "\xEF\xBB\xBF";

void type(QWidget* widget, const QString& text) {
    QTest::keyClicks(widget, text);
}

// Saves from the widget given, as the command has to work from the title and from the body alike.
void pressCtrlS(QWidget* widget) {
    QTest::keyClick(widget, Qt::Key_S, Qt::ControlModifier);
}

// What the clipboard or a drop may hold, and the plain text a paste or drop is to insert.
struct Held {
    // A plain C string, as Qt Test takes the name of a row in that form.
    const char* name;
    // A function instead of an object, because each use needs a new one: the clipboard takes over
    // what it is given, and a drop's data is deleted by the test.
    std::function<QMimeData*()> data; // nullptr: an empty clipboard
    QString text;
};

// A source whose formats do not say what it holds: it names none, yet answers for text.
class UnlistedText : public QMimeData {
public:
    // An empty list, so code that searches the formats finds nothing, while hasFormat() below says
    // yes to whatever is asked. Code has to cope with the two answers contradicting each other.
    QStringList formats() const override { return {}; }
    bool hasFormat(const QString&) const override { return true; }

protected:
    // The same string for every format and type, so that text() yields "unlisted".
    QVariant retrieveData(const QString&, QMetaType) const override {
        return QStringLiteral("unlisted");
    }
};

// Lets an entry of the table below be written as one expression. The object returned belongs to
// the caller.
QMimeData* mimeOf(const std::function<void(QMimeData&)>& fill) {
    auto* data = new QMimeData;
    fill(*data);
    return data;
}

// Both data functions hand out positions in this list, and the tests look the entry up again. The
// list is therefore built once and stays the same for the whole run.
const QList<Held>& heldKinds() {
    // Lines of 63 letters and a line break, 64 characters each, so 32,768 of them reach the 2 Mi
    // characters. Being static, the string can be used by the lambda in the table without a
    // capture.
    static const QString huge = [] {
        QString text;
        while (text.size() < 2 * 1024 * 1024)
            text += QString(63, QLatin1Char('h')) + QLatin1Char('\n');
        return text;
    }();
    // "text" has to stay first: the rows for keys other than Ctrl+V use entry 0 and expect
    // "pasted" on the clipboard.
    static const QList<Held> kinds = {
        {"text", [] { return mimeOf([](QMimeData& d) { d.setText("pasted"); }); }, "pasted"},
        {"lines", [] { return mimeOf([](QMimeData& d) { d.setText("one\ntwo\r\nthree"); }); },
         "one\ntwo\r\nthree"},
        {"empty clipboard", nullptr, ""},
        // What an X clipboard whose owner has ended offers.
        {"no formats", [] { return new QMimeData; }, ""},
        {"image only",
         [] {
             // An image has no plain text, so pasting it amounts to pasting the empty text, as
             // does the entry with HTML alone.
             return mimeOf(
                 [](QMimeData& d) { d.setImageData(QImage(4, 4, QImage::Format_RGB32)); });
         },
         ""},
        {"HTML only", [] { return mimeOf([](QMimeData& d) { d.setHtml("<b>bold</b>"); }); }, ""},
        {"Markdown first",
         [] {
             // The Markdown form is added before the plain one. The stars must arrive as typed,
             // not be turned into bold text.
             return mimeOf([](QMimeData& d) {
                 d.setData("text/markdown", "**bold**");
                 d.setText("**bold**");
             });
         },
         "**bold**"},
        {"formats unlisted", [] { return new UnlistedText; }, "unlisted"},
        {"huge text", [] { return mimeOf([](QMimeData& d) { d.setText(huge); }); }, huge},
    };
    return kinds;
}

// An entry without data stands for an empty clipboard and needs clear(). Otherwise the clipboard
// becomes the owner of the new object.
void hold(const Held& held) {
    if (held.data)
        QGuiApplication::clipboard()->setMimeData(held.data());
    else
        QGuiApplication::clipboard()->clear();
}

// The text as the body holds it: a line break is one, whatever it was.
QString asBody(QString text) {
    // "one\ntwo\r\nthree" becomes "one\ntwo\nthree". A lone CR is not handled, and no entry of
    // heldKinds() has one.
    return text.replace("\r\n", "\n");
}

// Makes the widget's window the active one and gives the widget the focus, so that keys reach
// it as a user's would, shortcuts included.
bool focus(QWidget* widget) {
    // Activation is answered by the window system some time later, so it is waited for before the
    // focus is set. The result is false if the window does not become active or the widget does
    // not take the focus; callers check it, as keys sent after that would prove nothing.
    widget->window()->activateWindow();
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == widget->window(); }))
        return false;
    widget->setFocus();
    return QApplication::focusWidget() == widget;
}

// Plays the three events of a real drag in their order. They go to the viewport, since that is the
// child of a scroll area which receives drops. sendEvent() returns when the event is handled and
// does not take the data over, so the caller may delete it afterwards.
void drop(QPlainTextEdit* body, const QMimeData* data) {
    const QPoint at(2, 2);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body->viewport(), &move);
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body->viewport(), &dropped);
}

// Runs steps in the history dialog once the key opens it over the editor; a dialog still open
// after them is closed by force, so that a test never hangs.
void inHistory(QWidget* focused, const QKeyCombination& key,
               const std::function<void(HistoryDialog&)>& steps) {
    // The dialog may hold up the key's handling until it is closed, so the steps cannot simply
    // follow the key. A timer running in the dialog's own event loop finds it and runs them.
    bool opened = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* history = qobject_cast<HistoryDialog*>(window);
            if (!history || !history->isVisible())
                continue;
            // Stopped before the steps, because they process events too and the timer would
            // otherwise start them a second time.
            timer.stop();
            opened = true;
            steps(*history);
            if (history->isVisible())
                history->done(0);
        }
    });
    timer.start(0);
    QVERIFY(focus(focused));
    QTest::keyClick(focused, key.key(), key.keyboardModifiers());
    // An access key clicks its button a moment later, as a click is shown.
    QVERIFY(QTest::qWaitFor([&] { return opened; }));
}

// The rows of the history's list.
QStringList rowsOf(const HistoryDialog& history) {
    QStringList rows;
    for (int row = 0; row < history.versionList->count(); ++row)
        rows.append(history.versionList->item(row)->text());
    return rows;
}

// Replaces the body's text by typing, as a user does: Ctrl+A and the keys.
void retype(QPlainTextEdit* body, const QString& text) {
    // Ctrl+A selects the text and the first key replaces it, so the old text does not need to be
    // known.
    QTest::keyClick(body, Qt::Key_A, Qt::ControlModifier);
    type(body, text);
}

// Adds a note through the editor: title, body, Ctrl+S, Esc.
void addNote(TQuilloryMF& window, const QString& title, const QString& body) {
    // Esc closes without a question here, because the save just before has left nothing unsaved.
    // Tests can thus use this without scripting an answer.
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  editor.edt1->setText(title);
                  editor.RichEdit1->setPlainText(body);
                  pressCtrlS(editor.RichEdit1);
                  QTest::keyClick(editor.RichEdit1, Qt::Key_Escape);
              });
}
} // namespace

// The slots are the tests. One ending in _data fills the table for the slot of the same name,
// which then runs once per row.
class TestEditor : public QObject {
    Q_OBJECT

private slots:
    void newNoteIds_data();
    void newNoteIds();
    void threeSavesMakeOneNote();
    void newNoteEndsSearch();
    void viewedNoteKeepsSearchResult();
    void autoSave_data();
    void autoSave();
    void saveCaptionCycle();
    void viewedNoteOpensUnmodified();
    void addFromClipboard();
    void trayAddDoesNothingWhileOpen();
    void viewNeedsOneRow_data();
    void viewNeedsOneRow();
    void viewOfMissingBody();
    void geometryRemembered();
    void escapeAsksLikeCloseButton();
    void failedSaveKeepsTheText();
    void failedGeometryWriteClosesOnce();
    void unicodeAndLargeBodies();
    void openAndSaveKeepsBytes_data();
    void openAndSaveKeepsBytes();
    void menuEnabling();
    void menuCommands();
    void findFromSelection();
    void focusedButtonsTakeEnter_data();
    void focusedButtonsTakeEnter();
    void bodyKeysRunMenuCommands_data();
    void bodyKeysRunMenuCommands();
    void shiftTabGoesToTheTitle_data();
    void shiftTabGoesToTheTitle();
    void everyPasteAndDropTakesPlainText_data();
    void everyPasteAndDropTakesPlainText();
    void historyRestoresAnEarlierText();
    void historyIsForAStoredNote();
};

// A new id is one more than the highest in the index: 3 and 8 give 9, and the gap between them is
// not filled. After note 9 is deleted the index reads as before it was added, so 9 is given out
// again.
void TestEditor::newNoteIds_data() {
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QString>("id");
    QTest::newRow("empty group") << QByteArray() << "1";
    QTest::newRow("after 3 and 8") << QByteArray("3:c\r\n8:h\r\n") << "9";
    QTest::newRow("9 deleted again") << QByteArray("3:c\r\n8:h\r\n") << "9";
}

void TestEditor::newNoteIds() {
    QFETCH(QByteArray, index);
    QFETCH(QString, id);
    TestFolder folder;
    // For the empty group no index is written at all, so the first save has to create it.
    if (!index.isEmpty())
        folder.write("Notes/Default/Index.txt", index);
    TQuilloryMF window;
    addNote(window, "Title: one", "line 1\nline 2");
    // The title holds a colon itself. The id ends at the first one, so the row "1:Title: one"
    // needs no escaping.
    QCOMPARE(folder.read("Notes/Default/Index.txt"), index + id.toUtf8() + ":Title: one\r\n");
    QCOMPARE(folder.read("Notes/Default/" + id), kMark + "line 1\r\nline 2");
    // The newest note is in the first row of the list, though its line is the last in the index.
    // Column 1 shows the title.
    QCOMPARE(window.lv1->model()->index(0, 1).data().toString(), QString("Title: one"));
    // The flags outlive the editor. One left set would make the next editor start in the wrong
    // state.
    QVERIFY(!NewNoteSaved && !Modified && !EditorOpen && !ViewMode);
}

void TestEditor::threeSavesMakeOneNote() {
    TestFolder folder;
    TQuilloryMF window;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  // The first save adds the note; the second and third must find that same note
                  // again and rewrite it.
                  for (const QString text : {"first", "second", "third"}) {
                      editor.edt1->setText(text);
                      editor.RichEdit1->setPlainText(text + " body");
                      editor.btn1->click();
                  }
                  editor.close();
              });
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:third\r\n"));
    QCOMPARE(folder.read("Notes/Default/1"), kMark + "third body");
    // The exact list of files also shows that the saves leave no temporary file behind.
    QCOMPARE(QDir(folder.path("Notes/Default")).entryList(QDir::Files),
             QStringList({"1", "Index.txt"}));
}

void TestEditor::newNoteEndsSearch() {
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:plan\r\n2:other\r\n");
    TQuilloryMF window;
    // Setting this text starts the search, as typing would.
    window.btn12->setText("plan");
    addNote(window, "new", "");
    QCOMPARE(window.btn12->text(), QString());
    QVERIFY(!SearchActive);
    // The search is over, so all three notes are listed, including "other", which does not match
    // "plan". Left active, the search would have hidden the note just added.
    QCOMPARE(window.lv1->model()->rowCount(), 3);
    QCOMPARE(window.lv1->model()->index(0, 1).data().toString(), QString("new"));
}

void TestEditor::viewedNoteKeepsSearchResult() {
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:plan A\r\n2:other\r\n3:plan B\r\n");
    folder.write("Notes/Default/1", "a");
    TQuilloryMF window;
    window.btn12->setText("plan");
    // The result lists the newest first: "plan B" in row 0 and "plan A" in row 1. Row 1 of the
    // display is thus the first note of the index, and the save must hit that one and not the note
    // at position 1.
    selectRows(window, {1}); // display number 1: Notes[0]
    const EditorRun run = runEditor([&] { window.ViewNote(); },
                                    [&](TForm2& editor) {
                                        QCOMPARE(editor.edt1->text(), QString("plan A"));
                                        editor.edt1->setText("renamed");
                                        pressCtrlS(editor.edt1);
                                        editor.close();
                                    });
    QVERIFY(run.opened && !run.stayedOpen);
    // Just the title of note 1 has changed; the other rows keep their place and text.
    QCOMPARE(folder.read("Notes/Default/Index.txt"),
             QByteArray("1:renamed\r\n2:other\r\n3:plan B\r\n"));
    QVERIFY(SearchActive);
    QCOMPARE(window.btn12->text(), QString("plan"));
    // The row stays in the result although "renamed" no longer matches the search, so the list
    // does not shift under the user after a save.
    QCOMPARE(window.lv1->model()->index(1, 1).data().toString(), QString("renamed"));
    QCOMPARE(window.lv1->model()->index(0, 1).data().toString(), QString("plan B"));
    QVERIFY(!ViewMode);
}

void TestEditor::autoSave_data() {
    QTest::addColumn<bool>("view");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("bodyFile"); // of the note with id 2
    // "<missing>" is what the folder's read gives for a file that does not exist.
    QTest::newRow("viewed note unchanged is rewritten")
        << true << ""
        << "" << QByteArray("1:old\r\n") << QByteArray("<missing>");
    // Closing an untouched new note must not fill the group with empty notes.
    QTest::newRow("empty new note is not added")
        << false << ""
        << "" << QByteArray("1:old\r\n") << QByteArray("<missing>");
    QTest::newRow("empty title with a body is added")
        << false << ""
        << "text" << QByteArray("1:old\r\n2:\r\n") << kMark + "text";
    // A single line break is a body too. It is stored as CR LF after the mark.
    QTest::newRow("body of line breaks counts") << false << ""
                                                << "\n"
                                                << QByteArray("1:old\r\n2:\r\n") << kMark + "\r\n";
}

void TestEditor::autoSave() {
    QFETCH(bool, view);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, bodyFile);
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:old\r\n");
    // Without the mark on purpose: a rewrite adds it, and so shows that the file was written
    // although its text is the same.
    folder.write("Notes/Default/1", "no mark");
    folder.write("Quillory.ini", "[Editor]\r\nAutoSave=1\r\n");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    QVERIFY(AutoSave);
    selectRows(window, {0});
    // The row selected above matters just for viewing; adding a note does not depend on it.
    runEditor([&] { view ? window.ViewNote() : window.AddNotes(); },
              [&](TForm2& editor) {
                  if (!view) {
                      editor.edt1->setText(title);
                      editor.RichEdit1->setPlainText(body);
                  }
                  // With AutoSave on the caption stays without the star even after the two fields
                  // were filled, since closing saves by itself.
                  QCOMPARE(editor.btn1->text(), QString("Save"));
                  editor.close();
              });
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(folder.read("Notes/Default/Index.txt"), index);
    // The viewed note gained the mark and was therefore written. In the other rows note 1 must
    // keep its old bytes.
    QCOMPARE(folder.read("Notes/Default/1"), view ? kMark + "no mark" : QByteArray("no mark"));
    QCOMPARE(folder.read("Notes/Default/2"), bodyFile);
}

void TestEditor::saveCaptionCycle() {
    TestFolder folder;
    ScriptedPrompts prompts;
    TQuilloryMF window;
    const EditorRun run = runEditor([&] { window.AddNotes(); },
                                    [&](TForm2& editor) {
                                        QCOMPARE(editor.btn1->text(), QString("Save"));
                                        type(editor.RichEdit1, "x");
                                        QCOMPARE(editor.btn1->text(), QString("*Save"));
                                        QVERIFY(Modified);
                                        // A save puts the caption and the flag back together, so
                                        // the close after it has nothing to ask.
                                        pressCtrlS(editor.RichEdit1);
                                        QCOMPARE(editor.btn1->text(), QString("Save"));
                                        QVERIFY(!Modified);
                                        editor.close();
                                    });
    QVERIFY(!run.stayedOpen);
    QVERIFY(prompts.shown.isEmpty());

    // An editor opened and closed without an edit asks nothing and adds nothing.
    runEditor([&] { window.AddNotes(); }, [&](TForm2& editor) { editor.close(); });
    QVERIFY(prompts.shown.isEmpty());
    // Still one row, that of the first editor. Its title is empty because only the body was typed.
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:\r\n"));
}

void TestEditor::viewedNoteOpensUnmodified() {
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:title\r\n");
    folder.write("Notes/Default/1", kMark + "body\r\ntext");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    selectRows(window, {0});
    runEditor([&] { window.ViewNote(); },
              [&](TForm2& editor) {
                  QCOMPARE(editor.edt1->text(), QString("title"));
                  // CR LF from the file is a single LF in the editor.
                  QCOMPARE(editor.RichEdit1->toPlainText(), QString("body\ntext"));
                  // Loading fills both fields, which must not count as an edit. Otherwise closing
                  // a note that was just read would ask about saving.
                  QCOMPARE(editor.btn1->text(), QString("Save"));
                  QVERIFY(!Modified && ViewMode && EditorOpen);
                  // Counted from 1, unlike the row passed to selectRows().
                  QCOMPARE(CurrentNumber, 1);
                  QCOMPARE(editor.focusWidget(), editor.RichEdit1);
                  editor.close();
              });
    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(!ViewMode && !EditorOpen);
}

void TestEditor::addFromClipboard() {
    TestFolder folder;
    ScriptedPrompts prompts;
    // One answer is enough: the pasted text is an unsaved edit, so the close asks exactly once.
    prompts.answers = {Prompts::Answer::No};
    QGuiApplication::clipboard()->setText("from the clipboard");
    TQuilloryMF window;
    runEditor([&] { window.AddfromClipboardd1Click(); },
              [&](TForm2& editor) {
                  QCOMPARE(editor.RichEdit1->toPlainText(), QString("from the clipboard"));
                  QCOMPARE(editor.btn1->text(), QString("*Save"));
                  // The flag asks the editor to paste when it is shown and has done its work by
                  // now.
                  QVERIFY(!PasteOnShow);
                  // The main window is disabled while the editor is open and enabled again after
                  // it, as checked below.
                  QVERIFY(!window.isEnabled());
                  // The paste is one step for undo. Taking it back empties the body but does not
                  // clear Modified, so the close still asks.
                  editor.RichEdit1->undo();
                  QCOMPARE(editor.RichEdit1->toPlainText(), QString());
                  editor.close();
              });
    QCOMPARE(prompts.kinds(), QStringList({"question"}));
    QCOMPARE(prompts.shown[0].text, QString("Save note before exit?"));
    QVERIFY(window.isEnabled());
    QVERIFY(!folder.exists("Notes/Default/Index.txt"));
}

void TestEditor::trayAddDoesNothingWhileOpen() {
    TestFolder folder;
    TQuilloryMF window;
    int editors = 0;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  // Called directly, as the tray reaches these commands while the main window is
                  // disabled.
                  window.AddNote2Click();
                  window.AddfromClipboardd1Click();
                  editors = window.findChildren<TForm2*>().size();
                  // The refused command must not leave its request behind, or the next editor
                  // opened would paste unasked.
                  QVERIFY(!PasteOnShow);
                  editor.close();
              });
    QCOMPARE(editors, 1);
}

void TestEditor::viewNeedsOneRow_data() {
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("none") << QList<int>();
    QTest::newRow("two") << QList<int>({0, 1});
}

void TestEditor::viewNeedsOneRow() {
    QFETCH(QList<int>, rows);
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:a\r\n2:b\r\n");
    TQuilloryMF window;
    selectRows(window, rows);
    // An arbitrary number that no row here has, so that a refused view which still changed it
    // would show.
    CurrentNumber = 7;
    // No editor opens, so the steps do not run and opened stays false.
    const EditorRun run = runEditor([&] { window.ViewNote(); }, [](TForm2&) {});
    QVERIFY(!run.opened);
    QVERIFY(!ViewMode);
    QCOMPARE(CurrentNumber, 7);
    QVERIFY(window.findChildren<TForm2*>().isEmpty());
}

void TestEditor::viewOfMissingBody() {
    TestFolder folder;
    // The index names note 1, but its body file is not written.
    folder.write("Notes/Default/Index.txt", "1:a\r\n");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    selectRows(window, {0});
    EditorRun run = runEditor([&] { window.btn7->click(); }, [](TForm2&) {});
    QVERIFY(!run.opened);
    QCOMPARE(prompts.kinds(), QStringList({"error"}));
    QVERIFY(prompts.shown[0].text.contains(folder.path("Notes/Default/1")));
    // The view failed halfway, and the flags have to be as before it.
    QVERIFY(!ViewMode && !EditorOpen);

    // The next editor must start as a new note. A ViewMode left over from the failed view would
    // make it save over the note that could not be opened.
    run = runEditor([&] { window.btn1->click(); },
                    [&](TForm2& editor) {
                        QVERIFY(!ViewMode);
                        QCOMPARE(editor.edt1->text(), QString());
                        editor.close();
                    });
    QVERIFY(run.opened);
}

void TestEditor::geometryRemembered() {
    TestFolder folder;
    folder.write("Quillory.ini", "[General]\r\nRememberEWS=1\r\n");
    TQuilloryMF window;
    QRect maximizedFrame;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  editor.showMaximized();
                  // The window system maximizes the window some time after the request, so the
                  // state is waited for before the frame is measured.
                  QTRY_VERIFY(editor.isMaximized());
                  maximizedFrame = editor.frameGeometry();
                  editor.close();
              });
    // The maximized window's own geometry, not the normal one it would be restored to.
    QVERIFY(maximizedFrame.size() != QSize(884, 561));
    QCOMPARE(readProfileString(settingsFilePath(), "Editor", "EWidth", ""),
             QString::number(maximizedFrame.width()));
    QCOMPARE(readProfileString(settingsFilePath(), "Editor", "EHeight", ""),
             QString::number(maximizedFrame.height()));
    QCOMPARE(readProfileString(settingsFilePath(), "Editor", "WindowState", ""), QString("1"));
    // With RememberEWS alone the size and the state are stored but no position. The default "none"
    // coming back shows that the key is absent.
    QVERIFY(readProfileString(settingsFilePath(), "Editor", "ETop", "none") == "none");
    bool maximized = false;
    // A second editor of the same window has to take the state from what the first one stored.
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  maximized = editor.isMaximized();
                  editor.close();
              });
    QVERIFY(maximized);
}

void TestEditor::escapeAsksLikeCloseButton() {
    TestFolder folder;
    ScriptedPrompts prompts;
    // Used in this order: the first Esc is answered with Cancel, the second with No.
    prompts.answers = {Prompts::Answer::Cancel, Prompts::Answer::No};
    TQuilloryMF window;
    bool stayedAfterCancel = false;
    const EditorRun run = runEditor([&] { window.AddNotes(); },
                                    [&](TForm2& editor) {
                                        // An unsaved edit is needed, since Esc closes an
                                        // unmodified note without asking.
                                        type(editor.RichEdit1, "unsaved");
                                        QTest::keyClick(editor.RichEdit1, Qt::Key_Escape);
                                        // Noted down here and checked after the editor has ended,
                                        // so that a failure does not cut the steps short and leave
                                        // the editor open.
                                        stayedAfterCancel = editor.isVisible() && Modified;
                                        // Sent to the title this time, because Esc has to work
                                        // from both fields.
                                        QTest::keyClick(editor.edt1, Qt::Key_Escape);
                                    });
    QVERIFY(stayedAfterCancel);
    QVERIFY(!run.stayedOpen);
    QCOMPARE(prompts.kinds(), QStringList({"question", "question"}));
    QVERIFY(!folder.exists("Notes/Default/Index.txt"));
    QVERIFY(!Modified);
}

void TestEditor::failedSaveKeepsTheText() {
    TestFolder folder;
    // With a file in place of the group's folder, the body cannot be written below it.
    folder.write("Notes/Default", "a file where the group's folder belongs");
    // Makes the close save by itself. It then fails a second time, and the editor has to stay open
    // instead of losing the text.
    folder.write("Quillory.ini", "[Editor]\r\nAutoSave=1\r\n");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    QString textAfterFailure;
    const EditorRun run = runEditor([&] { window.AddNotes(); },
                                    [&](TForm2& editor) {
                                        editor.edt1->setText("keep me");
                                        pressCtrlS(editor.edt1);
                                        editor.close();
                                        textAfterFailure = editor.edt1->text();
                                    });
    QVERIFY(run.stayedOpen);
    QCOMPARE(textAfterFailure, QString("keep me"));
    // One error for Ctrl+S and one for the close, with no question between them.
    QCOMPARE(prompts.kinds(), QStringList({"error", "error"}));
    QVERIFY(prompts.shown[0].text.contains(folder.path("Notes/Default/1")));
    // The note must not be in memory either, or the list would show one that has no file.
    QVERIFY(Notes.isEmpty());
    QVERIFY(!folder.exists("Notes/Default/Index.txt"));
}

void TestEditor::failedGeometryWriteClosesOnce() {
    TestFolder folder;
    folder.write("Quillory.ini", "[General]\r\nRememberEWP=1\r\nRememberEWS=1\r\n");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // Done after the window has read its settings: the options to remember the geometry are on,
    // but a folder now stands where they would be written.
    QFile::remove(folder.path("Quillory.ini"));
    QDir().mkpath(folder.path("Quillory.ini"));
    const EditorRun run = runEditor([&] { window.AddNotes(); },
                                    [&](TForm2& editor) {
                                        editor.edt1->setText("note");
                                        pressCtrlS(editor.edt1);
                                        // A second save makes sure that the note is rewritten and
                                        // not added again, even though the close is going to fail
                                        // at the settings.
                                        editor.edt1->setText("note, again");
                                        pressCtrlS(editor.edt1);
                                        editor.close();
                                    });
    QVERIFY(!run.stayedOpen);
    // The lost geometry is reported once and does not stop the close, since the note itself is
    // saved.
    QCOMPARE(prompts.kinds(), QStringList({"error"}));
    QVERIFY(prompts.shown[0].text.contains("Quillory.ini"));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:note, again\r\n"));
    // The steps after the failed write still have to run, so both flags are cleared as in a normal
    // close.
    QVERIFY(!NewNoteSaved);
    QVERIFY(!Modified);
}

void TestEditor::unicodeAndLargeBodies() {
    TestFolder folder;
    TQuilloryMF window;
    // Text running from right to left, a character that takes two UTF-16 units, and a NUL, which
    // would end a C string early.
    const QString title = QString("שלום 😀 ") + QChar(0) + " end";
    QString body = QString("emoji 😀\nRTL שלום\tx");
    const QString line = "\n" + QString(63, 'b');
    // Adds 64 characters at a time until the body has at least 10 Mi of them.
    while (body.size() < 10 * 1024 * 1024)
        body += line;
    addNote(window, title, body);
    // Read back through the store's own functions, so that what other parts of the program see is
    // tested and not just the bytes.
    QCOMPARE(ReadNotesIndex("Default"), NArray({{"1", title}}));
    QCOMPARE(LoadNoteBody("Default", "1"), body);

    selectRows(window, {0});
    runEditor([&] { window.ViewNote(); },
              [&](TForm2& editor) {
                  QCOMPARE(editor.edt1->text(), title);
                  QCOMPARE(editor.RichEdit1->toPlainText(), body);
                  editor.close();
              });
    // The index has one line per note, so a break in a title would split its row. It is stored as
    // a space.
    addNote(window, "line\nbreak", "");
    QCOMPARE(ReadNotesIndex("Default").last(), QStringList({"2", "line break"}));
}

void TestEditor::openAndSaveKeepsBytes_data() {
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("autoSave");
    // Holds a no-break space, a line separator and the bytes of the mark in the middle of the
    // text. The mark is dropped at the start of a file alone; here it belongs to the note.
    const QByteArray spaces = "10\xC2\xA0km, line\xE2\x80\xA8separator, \xEF\xBB\xBFmark";
    // The NUL is added as an array of its own, because a literal would end there.
    const QByteArray rare = "tab\tnul" + QByteArray(1, '\0') + "\xEF\xBF\xBE \xF0\x9F\x98\x80";
    // Each text goes through both ways of saving, as the key and the close could treat an unedited
    // note differently.
    for (bool autoSave : {false, true}) {
        const char* how = autoSave ? "closed with auto-save" : "Ctrl+S";
        QTest::addRow("no-break space, %s", how)
            << QByteArray("10\xC2\xA0km") << spaces << autoSave;
        QTest::addRow("rare characters, %s", how) << rare << rare + "\r\nend" << autoSave;
        // 100,000 characters, so that a limit on the length of the title field would show as a
        // shortened index.
        QTest::addRow("long title, %s", how)
            << QByteArray(100000, 't') << QByteArray("b") << autoSave;
        // Empty lines at the beginning and the end must neither be trimmed nor added to.
        QTest::addRow("blank lines, %s", how)
            << QByteArray("t") << QByteArray("\r\n\r\nx\r\n\r\n") << autoSave;
    }
}

// A note opened and saved without an edit is written back byte for byte.
void TestEditor::openAndSaveKeepsBytes() {
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, body);
    QFETCH(bool, autoSave);
    TestFolder folder;
    const QByteArray index = "1:" + title + "\r\n";
    folder.write("Notes/Default/Index.txt", index);
    folder.write("Notes/Default/1", kMark + body);
    folder.write("Quillory.ini", autoSave ? "[Editor]\r\nAutoSave=1\r\n" : "");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    QCOMPARE(AutoSave, autoSave);
    selectRows(window, {0});
    runEditor([&] { window.ViewNote(); },
              [&](TForm2& editor) {
                  // Ctrl+S writes the file even though nothing was edited. With auto-save the
                  // close does it, and the key is left out so that this path is the one tested.
                  if (!autoSave)
                      pressCtrlS(editor.RichEdit1);
                  QTest::keyClick(editor.RichEdit1, Qt::Key_Escape);
              });
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(folder.read("Notes/Default/Index.txt"), index);
    QCOMPARE(folder.read("Notes/Default/1"), kMark + body);
}

void TestEditor::menuEnabling() {
    TestFolder folder;
    TQuilloryMF window;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  // Set by code, the text has no selection, which the first round of checks needs.
                  editor.RichEdit1->setPlainText("some text");
                  QStringList captions;
                  for (QAction* entry : editor.pm1->actions())
                      captions.append(entry->isSeparator() ? "-" : entry->text());
                  // The captions are compared exactly, including the spaces after "SelectAll" and
                  // the place of each separator.
                  QCOMPARE(captions,
                           QStringList({"Undo", "Redo", "-", "Cu&t", "Copy", "Paste", "Delete", "-",
                                        "SelectAll   ", "Clear", "Find..."}));
                  QCOMPARE(editor.Redo1->shortcut(), QKeySequence("Ctrl+Shift+Z"));

                  // The menu may keep control until it is closed, so its closing is queued first
                  // and happens once its event loop runs.
                  QTimer::singleShot(0, editor.pm1, &QMenu::close);
                  emit editor.RichEdit1->customContextMenuRequested(QPoint(1, 1));
                  QVERIFY(!editor.Cut1->isEnabled() && !editor.Copy1->isEnabled() &&
                          !editor.Delete1->isEnabled());
                  // These entries do not depend on a selection. Undo is offered even though
                  // setPlainText() has cleared the undo history.
                  QVERIFY(editor.Undo1->isEnabled() && editor.Paste1->isEnabled() &&
                          editor.Find1->isEnabled() && editor.Clear1->isEnabled());

                  // With a selection the same request must bring Cut, Copy and Delete to life, so
                  // the state is worked out anew at each opening.
                  editor.RichEdit1->selectAll();
                  QTimer::singleShot(0, editor.pm1, &QMenu::close);
                  emit editor.RichEdit1->customContextMenuRequested(QPoint(1, 1));
                  QVERIFY(editor.Cut1->isEnabled() && editor.Copy1->isEnabled() &&
                          editor.Delete1->isEnabled());
                  // Ends the dialog without the question about unsaved text, for which no answer
                  // is scripted.
                  editor.done(0);
              });
}

void TestEditor::menuCommands() {
    TestFolder folder;
    TQuilloryMF window;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  QPlainTextEdit* body = editor.RichEdit1;
                  body->setPlainText("keep this part");
                  QTextCursor cursor = body->textCursor();
                  // Positions 4 to 9 of "keep this part" are " this", with its leading space, so
                  // removing them leaves "keep part".
                  cursor.setPosition(4);
                  cursor.setPosition(9, QTextCursor::KeepAnchor);
                  body->setTextCursor(cursor);
                  // With nothing to insert, Paste still replaces the selection and thus deletes
                  // it.
                  QGuiApplication::clipboard()->clear();
                  editor.Paste1->trigger();
                  QCOMPARE(body->toPlainText(), QString("keep part"));

                  // Looks like HTML but is plain text, so it must arrive with its tags.
                  QGuiApplication::clipboard()->setText("<b>plain</b>");
                  editor.Paste1->trigger();
                  QCOMPARE(body->toPlainText(), QString("keep<b>plain</b> part"));
                  // Insertion and undo are one step each way: a single Undo removes the whole
                  // pasted text and a single Redo brings it back.
                  editor.Undo1->trigger();
                  QCOMPARE(body->toPlainText(), QString("keep part"));
                  editor.Redo1->trigger();
                  QCOMPARE(body->toPlainText(), QString("keep<b>plain</b> part"));

                  // This entry selects everything. The comparison works because the text has one
                  // line; selectedText() would give a different character for a line break.
                  editor.Repeat1->trigger();
                  QCOMPARE(body->textCursor().selectedText(), body->toPlainText());
                  // Moving the position without KeepAnchor drops the selection, and Delete must
                  // then do nothing, not even remove the next character.
                  cursor.setPosition(0);
                  body->setTextCursor(cursor);
                  editor.Delete1->trigger();
                  QCOMPARE(body->toPlainText(), QString("keep<b>plain</b> part"));

                  editor.Clear1->trigger();
                  QCOMPARE(body->toPlainText(), QString());
                  editor.done(0);
              });
}

void TestEditor::findFromSelection() {
    TestFolder folder;
    TQuilloryMF window;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  QPlainTextEdit* body = editor.RichEdit1;
                  body->setPlainText("a plan, the plan");
                  // Nothing is selected, so the search text starts out empty, with the direction
                  // down and both options off.
                  editor.Find1->trigger();
                  QCOMPARE(editor.dlgFind1->findText->text(), QString());
                  QVERIFY(editor.dlgFind1->isVisible());
                  QVERIFY(editor.dlgFind1->down->isChecked());
                  QVERIFY(!editor.dlgFind1->matchCase->isChecked() &&
                          !editor.dlgFind1->wholeWord->isChecked());

                  QTextCursor cursor = body->textCursor();
                  // Positions 2 to 6 are the first "plan". The button has to take the selection
                  // over as the menu entry does.
                  cursor.setPosition(2);
                  cursor.setPosition(6, QTextCursor::KeepAnchor);
                  body->setTextCursor(cursor);
                  editor.btn2->click();
                  QCOMPARE(editor.dlgFind1->findText->text(), QString("plan"));
                  // The search goes on after the selected word and finds the second "plan", which
                  // begins at 12.
                  emit editor.dlgFind1->find();
                  QCOMPARE(body->textCursor().selectionStart(), 12);
                  QCOMPARE(body->textCursor().selectedText(), QString("plan"));
                  // There is no third match and the search does not start again from the top, so
                  // the selection stays.
                  emit editor.dlgFind1->find();
                  QCOMPARE(body->textCursor().selectionStart(), 12);

                  body->selectAll();
                  editor.Find1->trigger();
                  QCOMPARE(editor.dlgFind1->findText->text(), QString("a plan, the plan"));
                  // 300 selected characters are more than the search field takes; it gets the
                  // first 255.
                  body->setPlainText(QString(300, 'x'));
                  body->selectAll();
                  editor.Find1->trigger();
                  QCOMPARE(editor.dlgFind1->findText->text().size(), 255);
                  editor.done(0);
              });
}

// The main Enter key and the one on the keypad are different key codes, and the keypad one may
// come with its modifier or without. A button has to accept all three.
void TestEditor::focusedButtonsTakeEnter_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

// The editor's Save and the find dialog's buttons, each pressed by Enter while it has the
// focus; Enter in the find dialog's text box still means Find Next, its default button.
void TestEditor::focusedButtonsTakeEnter() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // Whether the widget had the focus for the key.
    const auto press = [&](QWidget* focused) {
        // Returned instead of checked here, because QVERIFY returns without a value and so cannot
        // stand in a lambda that yields one. The callers check the result.
        const bool hadFocus = focus(focused);
        QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        return hadFocus;
    };
    TestFolder folder;
    TQuilloryMF window;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  editor.edt1->setText("by Enter");
                  editor.RichEdit1->setPlainText("find me, find me");
                  QVERIFY(press(editor.btn1));
                  // The file is read while the editor is still open, so the save came from Enter
                  // on the button and not from closing.
                  QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:by Enter\r\n"));
                  QCOMPARE(editor.btn1->text(), QString("Save"));

                  FindDialog* find = editor.dlgFind1;
                  editor.Find1->trigger();
                  find->findText->setText("find");
                  const QList<QPushButton*> buttons = find->findChildren<QPushButton*>();
                  QCOMPARE(buttons.size(), 2);
                  // Told apart by which one is the default, so the test does not depend on the
                  // order in which the buttons were made.
                  QPushButton* findNext = buttons[0]->isDefault() ? buttons[0] : buttons[1];
                  QPushButton* cancel = findNext == buttons[0] ? buttons[1] : buttons[0];
                  QVERIFY(findNext->isDefault() && !cancel->isDefault());
                  QVERIFY(press(findNext));
                  // The caret stood at the start, so the first match is the one at 0. The next
                  // "find" begins at 9, behind "find me, ".
                  QCOMPARE(editor.RichEdit1->textCursor().selectionStart(), 0);
                  QVERIFY(press(find->findText));
                  QCOMPARE(editor.RichEdit1->textCursor().selectionStart(), 9);
                  QVERIFY(press(cancel));
                  QVERIFY(!find->isVisible());
                  // Having had the focus must not have made Cancel the default, or Enter in the
                  // text box would close the dialog from then on.
                  QVERIFY(findNext->isDefault() && !cancel->isDefault());
                  QCOMPARE(editor.RichEdit1->textCursor().selectionStart(), 9);
                  editor.done(0);
              });
}

void TestEditor::bodyKeysRunMenuCommands_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("held");      // what the clipboard holds, from heldKinds()
    QTest::addColumn<bool>("selected"); // " this" of "keep this word", or the caret after "keep"
    QTest::addColumn<QString>("entry"); // the menu entry that runs; empty: none
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("clipboard");
    const int ctrl = Qt::ControlModifier;
    const QList<Held>& kinds = heldKinds();
    // One row for each kind of content. The expected body is "keep", the plain text and " word",
    // as the paste replaces the selected " this"; the clipboard itself stays as it was.
    for (int i = 0; i < kinds.size(); ++i)
        QTest::addRow("Ctrl+V, %s", kinds[i].name)
            << int(Qt::Key_V) << ctrl << i << true << "Paste"
            << "keep" + asBody(kinds[i].text) + " word" << kinds[i].text;
    // The clipboard now holds the text cut, in place of "pasted".
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << ctrl << 0 << true << "Cu&t"
                            << "keep word"
                            << " this";
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << 0 << true << "Copy"
                            << "keep this word"
                            << " this";
    // Delete must leave the clipboard alone, which is what tells it from Cut.
    QTest::newRow("Del") << int(Qt::Key_Delete) << 0 << 0 << true << "Delete"
                         << "keep word"
                         << "pasted";
    QTest::newRow("keypad Del") << int(Qt::Key_Delete) << int(Qt::KeypadModifier) << 0 << true
                                << "Delete"
                                << "keep word"
                                << "pasted";
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << 0 << true << "SelectAll   "
                            << "keep this word"
                            << "pasted";
    // The menu offers no Cut, Copy or Delete without a selection: the keys are the body's.
    QTest::newRow("Del, nothing selected") << int(Qt::Key_Delete) << 0 << 0 << false << ""
                                           << "keepthis word"
                                           << "pasted";
    QTest::newRow("Ctrl+C, nothing selected") << int(Qt::Key_C) << ctrl << 0 << false << ""
                                              << "keep this word"
                                              << "pasted";
}

// Each key of the body's menu runs the menu's command, not the body's own handling: Paste
// puts the clipboard's plain text, the empty text when it has none, in place of the
// selection, as one step that Ctrl+Z takes back and Ctrl+Shift+Z makes again.
void TestEditor::bodyKeysRunMenuCommands() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, held);
    QFETCH(bool, selected);
    QFETCH(QString, entry);
    QFETCH(QString, after);
    QFETCH(QString, clipboard);
    TestFolder folder;
    TQuilloryMF window;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  QPlainTextEdit* body = editor.RichEdit1;
                  body->setPlainText("keep this word");
                  // The caret goes behind "keep"; in the rows with a selection it is drawn on to
                  // 9, over " this".
                  QTextCursor cursor = body->textCursor();
                  cursor.setPosition(4);
                  if (selected)
                      cursor.setPosition(9, QTextCursor::KeepAnchor);
                  body->setTextCursor(cursor);
                  hold(heldKinds()[held]);
                  QVERIFY(focus(body));
                  // Collects the caption of each menu entry that runs. The text alone would not
                  // show whether the menu's command or the body's own handling changed it.
                  QStringList ran;
                  for (QAction* command : editor.pm1->actions())
                      connect(command, &QAction::triggered, body,
                              [&ran, command] { ran << command->text(); });

                  QTest::keyClick(body, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                  QCOMPARE(ran, entry.isEmpty() ? QStringList() : QStringList({entry}));
                  QCOMPARE(body->toPlainText(), after);
                  QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
                  if (key == Qt::Key_A)
                      QCOMPARE(body->textCursor().selectedText(), after);

                  // Where the key changed nothing, as with Ctrl+C, there is no step to take back,
                  // because setPlainText() left no history. The text then stays the same through
                  // both keys, so the checks fit every row.
                  QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
                  QCOMPARE(body->toPlainText(), QString("keep this word"));
                  QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                  QCOMPARE(body->toPlainText(), after);
                  // Undo and Redo are menu commands as well, so their keys must be the last two
                  // entries in the list.
                  QCOMPARE(ran.mid(ran.size() - 2), QStringList({"Undo", "Redo"}));
                  editor.done(0);
              });
}

// Shift+Tab in the body goes back to the title and types nothing, as the key arrives on X11 (no
// text) and from Windows' key mapper (the text "\t").
void TestEditor::shiftTabGoesToTheTitle_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("no text") << QString();
    QTest::newRow("a tab") << QString("\t");
}

void TestEditor::shiftTabGoesToTheTitle() {
    QFETCH(QString, text);
    TestFolder folder;
    TQuilloryMF window;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  editor.RichEdit1->setPlainText("body");
                  QVERIFY(focus(editor.RichEdit1));
                  // Built by hand, so that the row decides which text the event carries.
                  QKeyEvent press(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, text);
                  QApplication::sendEvent(editor.RichEdit1, &press);
                  QCOMPARE(editor.RichEdit1->toPlainText(), QString("body"));
                  // Waited for, since the change of focus may need the event loop.
                  QTRY_COMPARE(QApplication::focusWidget(), editor.edt1);
                  editor.done(0);
              });
}

void TestEditor::everyPasteAndDropTakesPlainText_data() {
    QTest::addColumn<int>("held");
    const QList<Held>& kinds = heldKinds();
    // The row passes the position in the list, not the entry, since an entry with a function in it
    // is no type that Qt Test can store in its table.
    for (int i = 0; i < kinds.size(); ++i)
        QTest::newRow(kinds[i].name) << i;
}

// Whatever the clipboard or a drop holds, nothing crashes and only its plain text arrives:
// in the title on one line, as the save writes it; in the body as it is; in the note that the
// tray's "Add from Clipboard" opens.
void TestEditor::everyPasteAndDropTakesPlainText() {
    QFETCH(int, held);
    const Held& kind = heldKinds()[held];
    QString oneLine = kind.text;
    // CR and LF are replaced one by one, so CR LF gives two spaces: "one\ntwo\r\nthree" becomes
    // "one two  three".
    oneLine.replace('\r', ' ').replace('\n', ' ');
    TestFolder folder;
    ScriptedPrompts prompts;
    TQuilloryMF window;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  hold(kind);
                  QVERIFY(focus(editor.edt1));
                  QTest::keyClick(editor.edt1, Qt::Key_V, Qt::ControlModifier);
                  QCOMPARE(editor.edt1->text(), oneLine);

                  QPlainTextEdit* body = editor.RichEdit1;
                  QVERIFY(focus(body));
                  // Shift+Insert is the other usual key for pasting and must take the same path as
                  // Ctrl+V.
                  QTest::keyClick(body, Qt::Key_Insert, Qt::ShiftModifier);
                  QCOMPARE(body->toPlainText(), asBody(kind.text));

                  // Emptied first, so that what is found afterwards can have come from the drop
                  // alone.
                  body->clear();
                  // There is no drop of nothing. The entry without data expects an empty body,
                  // which clear() has already made.
                  if (kind.data) {
                      // The data of a drop stays with the sender, so it is deleted here, after the
                      // events are done.
                      const std::unique_ptr<QMimeData> dropped(kind.data());
                      drop(body, dropped.get());
                  }
                  QCOMPARE(body->toPlainText(), asBody(kind.text));
                  editor.done(0);
              });

    // Set again for the second editor, which pastes on its own when it is shown.
    hold(kind);
    runEditor([&] { window.AddfromClipboardd1Click(); },
              [&](TForm2& editor) {
                  QCOMPARE(editor.RichEdit1->toPlainText(), asBody(kind.text));
                  editor.done(0);
              });
}

// Two saves keep the two texts they replaced; Alt+H lists them newest first, Enter restores the
// one chosen as an edit that Ctrl+Z takes back, and the save of the restored text keeps the
// text it replaces in turn.
void TestEditor::historyRestoresAnEarlierText() {
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:title\r\n");
    folder.write("Notes/Default/1", kMark + "first");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    selectRows(window, {0});
    runEditor([&] { window.ViewNote(); },
              [&](TForm2& editor) {
                  QPlainTextEdit* body = editor.RichEdit1;
                  // A note that is in the store has its history button enabled as soon as the
                  // editor opens.
                  QVERIFY(editor.btn3->isEnabled());
                  QVERIFY(focus(body));
                  retype(body, "second");
                  pressCtrlS(body);
                  retype(body, "third");
                  pressCtrlS(body);
                  QCOMPARE(editor.btn1->text(), QString("Save"));

                  inHistory(body, Qt::ALT | Qt::Key_H, [&](HistoryDialog& history) {
                      const QStringList rows = rowsOf(history);
                      // The saves put "first" and then "second" among the versions. "third" is the
                      // text in the store and so is not listed.
                      QCOMPARE(rows.size(), 2);
                      // A row ends with the title the note had, after three spaces.
                      QVERIFY2(rows[0].endsWith("   title"), qPrintable(rows[0]));
                      // The list has the focus and its newest row is chosen, so the arrow keys and
                      // Enter work at once.
                      QCOMPARE(history.focusWidget(), history.versionList);
                      QCOMPARE(history.preview->toPlainText(), QString("second"));
                      QTest::keyClick(history.versionList, Qt::Key_Down);
                      QCOMPARE(history.preview->toPlainText(), QString("first"));
                      QTest::keyClick(history.versionList, Qt::Key_Return);
                  });
                  QCOMPARE(body->toPlainText(), QString("first"));
                  QCOMPARE(editor.btn1->text(), QString("*Save"));
                  QVERIFY(Modified);
                  // Restoring changes the editor alone. The store keeps "third" until the user
                  // saves.
                  QCOMPARE(LoadNoteBody("Default", "1"), QString("third"));

                  QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
                  QCOMPARE(body->toPlainText(), QString("third"));
                  QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                  QCOMPARE(body->toPlainText(), QString("first"));
                  // Makes the restored text the stored one. "third", which it replaces, joins the
                  // versions.
                  pressCtrlS(body);
                  QCOMPARE(LoadNoteBody("Default", "1"), QString("first"));

                  inHistory(body, Qt::ALT | Qt::Key_H, [&](HistoryDialog& history) {
                      // Now "third", "second" and "first". The older entries are not removed when
                      // one of them is restored.
                      QCOMPARE(rowsOf(history).size(), 3);
                      QCOMPARE(history.preview->toPlainText(), QString("third"));
                      // Leaves the dialog without choosing, which must change neither the text nor
                      // the caption.
                      QTest::keyClick(history.versionList, Qt::Key_Escape);
                  });
                  QCOMPARE(body->toPlainText(), QString("first"));
                  QCOMPARE(editor.btn1->text(), QString("Save"));
                  QTest::keyClick(body, Qt::Key_Escape);
              });
    QVERIFY(prompts.shown.isEmpty());
    // Restoring and saving concerned the body, so the row of the index is as it was.
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:title\r\n"));
}

// A new note has no history until its first save makes it the store's.
void TestEditor::historyIsForAStoredNote() {
    TestFolder folder;
    ScriptedPrompts prompts;
    TQuilloryMF window;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  // There is no id yet under which versions could be kept.
                  QVERIFY(!editor.btn3->isEnabled());
                  QVERIFY(focus(editor.RichEdit1));
                  type(editor.RichEdit1, "new");
                  pressCtrlS(editor.RichEdit1);
                  QVERIFY(editor.btn3->isEnabled());
                  inHistory(editor.RichEdit1, Qt::ALT | Qt::Key_H, [&](HistoryDialog& history) {
                      // The first save replaced no earlier text, so the list is empty and there is
                      // nothing that could be restored.
                      QCOMPARE(history.versionList->count(), 0);
                      QVERIFY(!history.restoreButton->isEnabled());
                      // Esc must close the history and not the editor behind it, whose text is
                      // checked next.
                      QTest::keyClick(history.versionList, Qt::Key_Escape);
                  });
                  QCOMPARE(editor.RichEdit1->toPlainText(), QString("new"));
                  editor.done(0);
              });
    QVERIFY(prompts.shown.isEmpty());
}

// Makes the main function for this test program. The .moc file is included because the class with
// Q_OBJECT is defined here.
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
