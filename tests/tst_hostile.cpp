/*
 * Starts the main window on a store whose index, settings or note files were altered on disk, then
 * checks what the user is told and that files beyond the store stay as they were. The folder is
 * built first and the scripted prompts are set up before the window, because start-up itself reads
 * the files and may raise errors. Afterwards the recorded prompts, the globals Notes, Groups and
 * DefaultDir, and snapshots or canary files are compared with what is expected.
 */
#include "editorrun.h"
#include "hostilefiles.h"
#include "platform/programfolder.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "testfolder.h"
#include "ui/main/main.h"
#include "windowhelpers.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {
void pressCtrlS(QWidget* widget) {
    QTest::keyClick(widget, Qt::Key_S, Qt::ControlModifier);
}
} // namespace

class TestHostile : public QObject {
    Q_OBJECT

private slots:
    void handEditedStore_data();
    void handEditedStore();
    void linkedGroupIsNeverEmptied();
    void hostileIdIsNeverAFileName();
    void plantedFileAtStartUp_data();
    void plantedFileAtStartUp();
    void plantedNoteBody_data();
    void plantedNoteBody();
};

void TestHostile::handEditedStore_data() {
    QTest::addColumn<QByteArray>("rootIndex");
    QTest::addColumn<QByteArray>("groupIndex");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("error"); // a part of the one error shown, or empty for none
    // An empty root or group index means that the file is not written at all, while empty settings
    // still give an empty Quillory.ini.
    const QByteArray none;
    QTest::newRow("dot dot") << QByteArray("..\r\n") << none << none << "\"..\"";
    QTest::newRow("path") << QByteArray("../x\r\n") << none << none << "\"../x\"";
    QTest::newRow("backslash path") << QByteArray("..\\..\r\n") << none << none << "\"..\\..\"";
    QTest::newRow("device name") << QByteArray("CON\r\n") << none << none << "\"CON\"";
    QTest::newRow("colon") << QByteArray("a:b\r\n") << none << none << "\"a:b\"";
    QTest::newRow("control character")
        << QByteArray("a\x07z\r\n") << none << none << "cannot be a folder name";
    QTest::newRow("linked group folder")
        << QByteArray("Linked\r\n") << none << none << "is a link to another place";
    // The line splits at its first colon into the id "../../x" and the title "evil". No error is
    // expected at start-up; the id is refused once the note is acted on, as
    // hostileIdIsNeverAFileName checks.
    QTest::newRow("hostile note id")
        << QByteArray("Default\r\n") << QByteArray("../../x:evil\r\n1:fine\r\n") << none << "";
    QTest::newRow("notes folder missing")
        << none << none << QByteArray("[General]\r\nDefaultDir=Missing\\Deeper\\\r\n") << "";
    // The settings file itself stands where a parent folder is needed, so the notes folder cannot
    // be created.
    QTest::newRow("notes folder under a file")
        << none << none << QByteArray("[General]\r\nDefaultDir=Quillory.ini\\Notes\\\r\n")
        << "Cannot write file";
    // QByteArrayLiteral takes its length from the literal; a plain QByteArray(const char*) would
    // stop at the leading NUL and leave this row with empty settings.
    QTest::newRow("garbage settings")
        << none << none << QByteArrayLiteral("\x00\xFF[General]\x01=\x02\r\n\xFE") << "";
    QTest::newRow("garbage root index") << QByteArrayLiteral("\x01\x02\xFF\r\n\x00\x10") << none
                                        << none << "cannot be a folder name";
}

void TestHostile::handEditedStore() {
    QFETCH(QByteArray, rootIndex);
    QFETCH(QByteArray, groupIndex);
    QFETCH(QByteArray, settings);
    QFETCH(QString, error);
    Outside outside;
    TestFolder folder;
    // These files lie where a name taken as a path would lead: the group ".." gives
    // Notes/../Index.txt, and "../x" gives Notes/../x. Both are in the program snapshot, so a
    // write to either fails the test.
    folder.write("Index.txt", "canary beside the notes folder");
    folder.write("x", "canary");
    if (!rootIndex.isEmpty())
        folder.write("Notes/Index.txt", rootIndex);
    if (!groupIndex.isEmpty())
        folder.write("Notes/Default/Index.txt", groupIndex);
    folder.write("Quillory.ini", settings);
    QFile::link(outside.dir.path(), folder.path("Notes/Linked"));
    const auto outsideBefore = snapshot(outside.dir.path());
    const auto programBefore = snapshot(folder.dir.path(), folder.path("Notes"));

    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (error.isEmpty()) {
        QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.shown.value(0).text));
    } else {
        QCOMPARE(prompts.kinds(), QStringList({"error"}));
        QVERIFY2(prompts.shown[0].text.contains(error), qPrintable(prompts.shown[0].text));
    }
    // Such a row would come from a line "1:outside", which none of the files written above holds.
    QVERIFY(!Notes.contains(QStringList({"1", "outside"})));
    QCOMPARE(snapshot(outside.dir.path()), outsideBefore);
    // The notes folder is the store's own; beside it nothing changed.
    QCOMPARE(snapshot(folder.dir.path(), nativePath(notesFolder())), programBefore);
}

void TestHostile::linkedGroupIsNeverEmptied() {
    Outside outside;
    TestFolder folder;
    folder.write("Notes/Index.txt", "Default\r\nLinked\r\n");
    QVERIFY(QFile::link(outside.dir.path(), folder.path("Notes/Linked")));
    const auto before = snapshot(outside.dir.path());
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // The typed name differs from the existing group only in case. The confirmation is answered
    // yes, so it is the refusal that follows, not the user's answer, that keeps the linked
    // folder's contents.
    prompts.texts = {"linked"};
    prompts.confirmations = {true};
    window.btn11->click();
    QCOMPARE(prompts.kinds(), QStringList({"ask", "confirm", "error"}));
    QVERIFY(prompts.shown.last().text.contains("link"));
    QCOMPARE(Groups, GArray({"Default", "Linked"}));
    window.pm1->actions()[1]->trigger();
    QCOMPARE(prompts.kinds().count("error"), 2);
    QCOMPARE(snapshot(outside.dir.path()), before);
}

void TestHostile::hostileIdIsNeverAFileName() {
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    folder.write("Notes/Default/Index.txt", "../../x:evil\r\n1:fine\r\n");
    folder.write("Notes/Default/1", "fine");
    folder.write("x", "canary");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // The list is not in file order: its row 1 is the first line of the index.
    selectRows(window, {1}); // the evil row
    window.btn7->click();
    QCOMPARE(prompts.kinds(), QStringList({"error"}));
    QVERIFY(prompts.shown[0].text.contains(folder.path("Notes/Default/Index.txt")));

    prompts.confirmations = {true};
    window.btn3->click();
    window.pm3Popup();
    window.MovetoGroup1->actions()[1]->trigger();
    // The record runs on over the three actions: one error from the first, then a confirmation and
    // two errors from the other two.
    QCOMPARE(prompts.kinds(), QStringList({"error", "confirm", "error", "error"}));
    QCOMPARE(folder.read("x"), QByteArray("canary"));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("../../x:evil\r\n1:fine\r\n"));
    // A file here would mean that the intact note 1 had been moved in place of the selected one.
    QVERIFY(!folder.exists("Notes/Work/1"));
}

void TestHostile::plantedFileAtStartUp_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("named"); // whether the one error names the file; else no error
    for (const char* kind : kPlantedKinds) {
        QTest::addRow("root index, %s", kind) << "Notes/Index.txt" << kind << true;
        QTest::addRow("group index, %s", kind) << "Notes/Default/Index.txt" << kind << true;
        QTest::addRow("settings, %s", kind) << "Quillory.ini" << kind << false;
    }
}

// A start-up that meets a file that is no plain file neither waits on it, reads through it
// nor writes through it: an index is refused with an error that names it, the settings give
// their defaults.
void TestHostile::plantedFileAtStartUp() {
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(bool, named);
    Outside outside;
    TestFolder folder;
    writeGroups(folder, {"Default"});
    // An ordinary file has to go before another kind of entry can take its name; where there was
    // none, the failed removal does not matter.
    QFile::remove(folder.path(file));
    QVERIFY(plant(kind, folder.path(file), outside));
    // Taken after plant, which is given the outside folder and may add to it.
    const auto before = snapshot(outside.dir.path());

    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (named) {
        QCOMPARE(prompts.kinds(), QStringList({"error"}));
        QVERIFY2(prompts.shown[0].text.contains(folder.path(file)),
                 qPrintable(prompts.shown[0].text));
    } else {
        QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.shown.value(0).text));
        QCOMPARE(DefaultDir, QString("Notes\\"));
    }
    QVERIFY(!Notes.contains(QStringList({"1", "outside"})));
    QCOMPARE(snapshot(outside.dir.path()), before);
}

void TestHostile::plantedNoteBody_data() {
    addPlantedKindRows();
}

// The body file of an open note is replaced by something that is no plain file: the save fails
// naming it, and nothing outside is written. A new note never takes that name at all.
void TestHostile::plantedNoteBody() {
    QFETCH(QString, kind);
    Outside outside;
    TestFolder folder;
    writeGroups(folder, {"Default"});
    folder.write("Notes/Default/Index.txt", "1:one\r\n");
    folder.write("Notes/Default/1", "\xEF\xBB\xBFone");
    // The name 2 is taken although the index lists only note 1. The id after 1 would be 2, so the
    // new note below has to pass over it and becomes 3.
    QVERIFY(plant(kind, folder.path("Notes/Default/2"), outside));
    const auto before = snapshot(outside.dir.path());

    ScriptedPrompts prompts;
    TQuilloryMF window;
    selectRows(window, {0});
    runEditor([&] { window.ViewNote(); },
              [&](TForm2& editor) {
                  // The swap happens while the editor is open, so the body was still a plain file
                  // when ViewNote opened it and only the save meets the planted one.
                  QVERIFY(QFile::remove(folder.path("Notes/Default/1")));
                  QVERIFY(plant(kind, folder.path("Notes/Default/1"), outside));
                  editor.RichEdit1->setPlainText("body");
                  pressCtrlS(editor.RichEdit1);
              });
    QCOMPARE(prompts.kinds(), QStringList({"error"}));
    QVERIFY2(prompts.shown[0].text.contains(folder.path("Notes/Default/1")),
             qPrintable(prompts.shown[0].text));
    QCOMPARE(snapshot(outside.dir.path()), before);
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:one\r\n"));

    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  editor.edt1->setText("three");
                  pressCtrlS(editor.RichEdit1);
              });
    // Still the one error from the first half: the second save raised none.
    QCOMPARE(prompts.kinds(), QStringList({"error"}));
    QCOMPARE(folder.read("Notes/Default/Index.txt"), QByteArray("1:one\r\n3:three\r\n"));
    QCOMPARE(snapshot(outside.dir.path()), before);
}

// The windows under test need the QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
