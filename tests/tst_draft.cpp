/*
 * Tests the draft that keeps an editor's unsaved text, from its bytes on disk to the question
 * asked at the next start. The format tests write a draft with writeNoteDraft, keep or spoil its
 * bytes and read it back with readNoteDraft. The editor tests type into a TForm2 opened from a
 * real main window and watch the file at noteDraftPath(), while ScriptedPrompts gives the answers
 * and records what was shown. The start tests put a draft in place first and then call
 * OfferDraft(). Those with a window share one order: make the folder, write its files, build the
 * window, then act.
 */
#include "editorrun.h"
#include "immutable.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "store/notedraft.h"
#include "store/sync/conflicttitle.h"
#include "testfolder.h"
#include "ui/editor/bodytext.h"
#include "ui/editor/draftkeeper.h"
#include "windowhelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// The UTF-8 byte order mark. The note body files written here begin with it, while titles, digests
// and the editor's text are compared without it.
const QByteArray kMark = "\xEF\xBB\xBF";
// Short enough for a test to wait for, far enough apart to tell the two timers.
const DraftTiming kQuick{100, 400, true};

// Title and body come from the caller, the rest is fixed. The stored title and digest describe the
// note that inStoredNote() writes, so a test whose note reads otherwise must set them itself, or
// the note counts as changed since the draft.
NoteDraft sampleDraft(const QString& title, const QString& body) {
    NoteDraft draft;
    draft.group = "Default";
    draft.noteId = "1";
    draft.storedTitle = "stored";
    draft.storedBodyDigest = textDigest("stored body");
    draft.title = title;
    draft.body = body;
    // The time is in UTC, while the question shows local time. Tests that compare the question
    // therefore convert this value instead of spelling out 12:34.
    draft.edited = QDateTime(QDate(2025, 3, 1), QTime(12, 34), Qt::UTC);
    return draft;
}

// Gets the file form of a draft by writing it with the real writer and reading the raw bytes back,
// so that the tests for damaged files need no second description of the format. The file is
// declared after the folder and so is closed before the folder is removed.
QByteArray draftBytes(const NoteDraft& draft) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Quillory.draft");
    writeNoteDraft(path, draft);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Reads the file anew at each call, so it can serve as the condition of a QTest::qWaitFor. A draft
// that is there but not whole counts as not holding the text.
bool draftHolds(const QString& title, const QString& body) {
    const FoundDraft found = readNoteDraft(noteDraftPath());
    return found.kind == FoundDraft::Kind::Whole && found.draft.title == title &&
           found.draft.body == body;
}

// True for Kind::None alone. A damaged file left at the path is NotWhole, so a test that expects
// the draft to be deleted does not pass on such a remainder.
bool noDraft() {
    return readNoteDraft(noteDraftPath()).kind == FoundDraft::Kind::None;
}

// The keys go to the widget passed in, and the text lands at its caret. In a note just opened the
// caret stands at the start, which is why "!" typed into "stored body" gives "!stored body".
void type(QWidget* widget, const QString& text) {
    QTest::keyClicks(widget, text);
}

// A group holding the note "stored" with the body "stored body", opened as View opens it.
void inStoredNote(const std::function<void(TForm2&, ScriptedPrompts&)>& steps) {
    // Declared first, the folder is destroyed last, after the window that works in it. The index
    // and body must be in place before the window is built and row 0 is selected.
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:stored\r\n");
    folder.write("Notes/Default/1", kMark + "stored body");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    selectRows(window, {0});
    const EditorRun run =
        runEditor([&] { window.ViewNote(); }, [&](TForm2& editor) { steps(editor, prompts); });
    // The steps must close the editor themselves, or stayedOpen fails the test here. A failed
    // QVERIFY returns from the function or lambda it stands in, so one inside steps ends the steps
    // but still lets this check run.
    QVERIFY(run.opened && !run.stayedOpen);
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name without that ending then runs once per row, with init() and cleanup()
// around each run.
class TestDraft : public QObject {
    Q_OBJECT

private slots:
    // The timing is a setting of the whole process, so the short one is set before each run and
    // the default put back after it.
    void init() { setDraftTiming(kQuick); }
    void cleanup() { setDraftTiming({}); }

    void keepsEveryText_data();
    void keepsEveryText();
    void notWholeIsNeverADraft_data();
    void notWholeIsNeverADraft();

    void writtenAfterTypingStops();
    void writtenWhileTypingGoesOn();
    void goneWhenTextIsStoredAgain_data();
    void goneWhenTextIsStoredAgain();
    void closingDeletesIt_data();
    void closingDeletesIt();
    void editorEndingWithoutCloseKeepsIt();
    void failedWriteIsSaidOnceInTheStatus();

    void offeredAtStart_data();
    void offeredAtStart();
    void savedDraftIsDroppedQuietly();
    void declinedDraftThatCannotBeKeptStays();
    void questionNamesTheNote_data();
    void questionNamesTheNote();
    void notWholeDraftIsKeptAside_data();
    void notWholeDraftIsKeptAside();
    void largeFileIsNotReadWhole_data();
    void largeFileIsNotReadWhole();
    void draftOfARunningQuilloryIsNotOffered();
};

// Texts that a careless format would change: each row holds something that a line-based file, a C
// string or a conversion to UTF-8 can lose.
void TestDraft::keepsEveryText_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::newRow("empty") << ""
                           << "";
    // The lengths are given because a NUL would otherwise end the literal: "a", NUL and "b" are 3
    // units, and the body has 10, with the NUL as the seventh.
    QTest::newRow("NUL, no-break space, line separator")
        << QString::fromUtf16(u"a\0b", 3) << QString::fromUtf16(u"x\u00A0y\u2028z\n\0end", 10);
    // A surrogate without its partner has no valid UTF-8 form. A plain conversion to UTF-8 would
    // bring back a replacement character instead.
    QTest::newRow("lone surrogates") << QString(QChar(0xD800)) << QString(QChar(0xDFFF)) + "tail";
    // This character takes two bytes in UTF-8 and in UTF-16 alike, so the title is 80,000 bytes
    // long, more than a 16-bit length can state.
    QTest::newRow("40,000-character title") << QString(40000, QChar(0x00E9)) << "body";
    // CR LF, a lone CR, the paragraph separator and a lone LF must come back as four different
    // breaks, not unified into one kind.
    QTest::newRow("line breaks of every kind") << "t" << QString::fromUtf16(u"\r\n\r\u2029\n");
}

void TestDraft::keepsEveryText() {
    QFETCH(QString, title);
    QFETCH(QString, body);
    TestFolder folder;
    NoteDraft draft = sampleDraft(title, body);
    // An empty id marks the draft of a note that was not stored yet. It has to survive the round
    // trip as well, since the offer at the start tells new notes from stored ones by it.
    draft.noteId.clear();
    writeNoteDraft(noteDraftPath(), draft);
    const FoundDraft found = readNoteDraft(noteDraftPath());
    // Compared as int, so that a failure prints the two numbers.
    QCOMPARE(int(found.kind), int(FoundDraft::Kind::Whole));
    QVERIFY(found.draft == draft);
}

// Two kinds of refusal are told apart: bytes that do not start as a draft, and bytes that do but
// are incomplete or altered.
void TestDraft::notWholeIsNeverADraft_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    const QByteArray whole = draftBytes(sampleDraft("title", "body"));
    QTest::newRow("empty file") << QByteArray() << "not a draft of Quillory";
    QTest::newRow("a note body") << kMark + "title\r\nbody"
                                 << "not a draft of Quillory";
    // Such a copy is refused as no draft at all rather than as a damaged one, so a file whose line
    // ends were converted in passing is recognised by its start.
    QTest::newRow("converted line ends")
        << QByteArray(whole).replace("\r\n", "\n") << "not a draft of Quillory";
    // The shortest cut, 25 bytes, still contains the 22 bytes that largeFileIsNotReadWhole() takes
    // as the mark, so the file is known as a draft and found too short. The longest lacks a single
    // byte at the end.
    for (qsizetype cut : {qsizetype(25), whole.size() / 2, whole.size() - 1})
        QTest::addRow("cut to %lld bytes", qlonglong(cut)) << whole.left(cut) << "cut short";
    // Flipping one bit leaves the size as it was, so a check of lengths alone would not notice a
    // change in the text. The last byte is among those tried, so the end of the file is covered
    // too.
    for (qsizetype at : {qsizetype(30), whole.size() / 2, whole.size() - 1}) {
        QByteArray flipped = whole;
        flipped[at] = char(flipped[at] ^ 0x20);
        QTest::addRow("byte %lld changed", qlonglong(at)) << flipped << "damaged";
    }
}

void TestDraft::notWholeIsNeverADraft() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    TestFolder folder;
    // This is the file that noteDraftPath() names while the test folder is in place.
    folder.write("Quillory.draft", bytes);
    const FoundDraft found = readNoteDraft(noteDraftPath());
    QCOMPARE(int(found.kind), int(FoundDraft::Kind::NotWhole));
    // The message is shown to the user, so besides the reason it must name the file.
    QVERIFY2(found.problem.contains(problem) && found.problem.contains(noteDraftPath()),
             qPrintable(found.problem));
}

void TestDraft::writtenAfterTypingStops() {
    inStoredNote([](TForm2& editor, ScriptedPrompts& prompts) {
        QVERIFY(noDraft());
        type(editor.RichEdit1, "!");
        // The key alone writes nothing; the draft waits for the 100 ms pause set in kQuick.
        QVERIFY(noDraft());
        QVERIFY(QTest::qWaitFor([] { return draftHolds("stored", "!stored body"); }));
        const NoteDraft draft = readNoteDraft(noteDraftPath()).draft;
        QCOMPARE(draft.group, QString("Default"));
        QCOMPARE(draft.noteId, QString("1"));
        QCOMPARE(draft.storedTitle, QString("stored"));
        // The digest is that of the stored body, not of the text being typed. It is what later
        // shows whether the note changed after the draft was begun.
        QCOMPARE(draft.storedBodyDigest, textDigest("stored body"));
        // The time comes from the real clock, so it is compared with a minute of leeway instead of
        // exactly.
        QVERIFY(qAbs(draft.edited.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        // The answer has to be queued before close(), which asks its question before it returns.
        prompts.answers = {Prompts::Answer::No};
        editor.close();
    });
}

void TestDraft::writtenWhileTypingGoesOn() {
    TestFolder folder;
    ScriptedPrompts prompts;
    TQuilloryMF window;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  // A key every 50 ms never lets the 100 ms after typing pass; the 400 ms while
                  // typing goes on do.
                  QElapsedTimer typing;
                  typing.start();
                  // Ends when a draft appears or after two seconds, so a draft that is not written
                  // fails the next check instead of hanging the test.
                  while (noDraft() && typing.elapsed() < 2000) {
                      type(editor.RichEdit1, "x");
                      QTest::qWait(50);
                  }
                  QVERIFY(!noDraft());
                  // Slack of 50 ms below the 400 ms limit. A draft much earlier than that would
                  // have come from the pause timer running out between two keys.
                  QVERIFY(typing.elapsed() >= 350);
                  prompts.answers = {Prompts::Answer::No};
                  editor.close();
              });
}

// Two ways for the editor's text to equal the stored note again: the text goes back to the note,
// or the note is brought up to the text.
void TestDraft::goneWhenTextIsStoredAgain_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("typed back") << false;
    QTest::newRow("saved") << true;
}

void TestDraft::goneWhenTextIsStoredAgain() {
    QFETCH(bool, save);
    inStoredNote([save](TForm2& editor, ScriptedPrompts& prompts) {
        // Moves the caret behind "stored" without selecting, so that the next key makes it
        // "stored2".
        editor.edt1->end(false);
        type(editor.edt1, "2");
        QVERIFY(QTest::qWaitFor([] { return draftHolds("stored2", "stored body"); }));
        if (save)
            QTest::keyClick(editor.edt1, Qt::Key_S, Qt::ControlModifier);
        else
            QTest::keyClick(editor.edt1, Qt::Key_Backspace);
        // The draft goes by itself while the editor is still open, because there is nothing
        // unsaved left to keep.
        QVERIFY(QTest::qWaitFor(noDraft));
        // After a save the stored note is the saved one.
        type(editor.edt1, "3");
        // Typing "3" must start a new draft measured against the right note: "stored2" after the
        // save, and still "stored" after the Backspace.
        QVERIFY(QTest::qWaitFor([&] {
            const FoundDraft found = readNoteDraft(noteDraftPath());
            return found.kind == FoundDraft::Kind::Whole &&
                   found.draft.storedTitle == (save ? "stored2" : "stored");
        }));
        prompts.answers = {Prompts::Answer::No};
        editor.close();
        // A write asked for after the close must not bring the deleted draft back, or the next
        // start would offer a text the user has already said No to.
        editor.draft().writeNow();
        QVERIFY(noDraft());
    });
}

// The answers are those to the question asked on closing. With AutoSave on none is scripted, since
// the close saves without asking.
void TestDraft::closingDeletesIt_data() {
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QList<Prompts::Answer>>("answers");
    QTest::addColumn<bool>("kept");
    using A = Prompts::Answer;
    QTest::newRow("Yes") << false << QList<A>{A::Yes} << false;
    QTest::newRow("No") << false << QList<A>{A::No} << false;
    QTest::newRow("Cancel keeps the editor and the draft") << false << QList<A>{A::Cancel} << true;
    QTest::newRow("AutoSave") << true << QList<A>{} << false;
}

void TestDraft::closingDeletesIt() {
    QFETCH(bool, autoSave);
    QFETCH(QList<Prompts::Answer>, answers);
    QFETCH(bool, kept);
    TestFolder folder;
    // The window takes AutoSave from this file when it is built, so the file has to be written
    // first.
    folder.write("Quillory.ini", autoSave ? "[Editor]\r\nAutoSave=1\r\n" : "");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    const EditorRun run = runEditor([&] { window.AddNotes(); },
                                    [&](TForm2& editor) {
                                        type(editor.RichEdit1, "typed");
                                        // Writes the draft at once instead of waiting for a timer,
                                        // so there is surely a draft for the close to delete.
                                        editor.draft().writeNow();
                                        QVERIFY(draftHolds("", "typed"));
                                        prompts.answers = answers;
                                        editor.close();
                                        // After a real close this must write nothing. After Cancel
                                        // the editor is still at work, and the draft stays.
                                        editor.draft().writeNow();
                                        QCOMPARE(noDraft(), !kept);
                                        // Only the Cancel row gets here. Closing once more with No
                                        // ends the editor, so that the checks after the lambda
                                        // hold for every row.
                                        if (kept) {
                                            prompts.answers = {Prompts::Answer::No};
                                            editor.close();
                                        }
                                    });
    QVERIFY(!run.stayedOpen);
    QVERIFY(noDraft());
}

void TestDraft::editorEndingWithoutCloseKeepsIt() {
    TestFolder folder;
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // Forced shut, as when the program ends under an open editor: the last keys typed reach
    // the draft at once, not after a timer that will never run.
    const EditorRun run =
        runEditor([&] { window.AddNotes(); }, [&](TForm2& editor) { type(editor.edt1, "last"); });
    // Here the forced end is wanted: the steps leave the editor open, and runEditor() shuts it.
    QVERIFY(run.stayedOpen);
    QVERIFY(draftHolds("last", ""));
    QVERIFY(prompts.shown.isEmpty());
}

void TestDraft::failedWriteIsSaidOnceInTheStatus() {
    TestFolder folder;
    // A folder that is not empty stands at the draft's path, so a file can be neither opened there
    // nor renamed onto it.
    QDir().mkpath(folder.path("Quillory.draft/in the way"));
    ScriptedPrompts prompts;
    TQuilloryMF window;
    runEditor([&] { window.AddNotes(); },
              [&](TForm2& editor) {
                  type(editor.RichEdit1, "one");
                  editor.draft().writeNow();
                  // Lets the event loop run before the label is read.
                  QTest::qWait(10);
                  QVERIFY2(editor.draftStatus->text().contains(noteDraftPath()),
                           qPrintable(editor.draftStatus->text()));
                  QVERIFY(editor.draftStatus->text().startsWith(
                      "The unsaved text is not kept as a draft."));
                  // Typing goes on into the body, and no box has taken the keys.
                  type(editor.RichEdit1, " two");
                  // Both pieces are in the body, so the failure between them took neither the
                  // focus nor the text.
                  QCOMPARE(editor.RichEdit1->toPlainText(), QString("one two"));
                  QVERIFY(prompts.shown.isEmpty());
                  // Once the way is free the next draft is written and the status cleared.
                  QVERIFY(QDir(folder.path("Quillory.draft")).removeRecursively());
                  type(editor.RichEdit1, " three");
                  editor.draft().writeNow();
                  QTest::qWait(10);
                  QVERIFY(draftHolds("", "one two three"));
                  // A draft written at last clears the message, which would otherwise go on saying
                  // that the text is not kept.
                  QCOMPARE(editor.draftStatus->text(), QString());
                  prompts.answers = {Prompts::Answer::No};
                  editor.close();
              });
}

// The restored text goes back into its note if that note still has the title and body the draft
// was begun from, and viewMode is then true. In the other rows with Yes it becomes a new note,
// which leaves the stored ones untouched.
void TestDraft::offeredAtStart_data() {
    QTest::addColumn<QString>("group");    // of the draft; its note's is "Other" or "Default"
    QTest::addColumn<QString>("noteId");   // of the draft
    QTest::addColumn<QByteArray>("index"); // of the note's group when the draft is found
    QTest::addColumn<QByteArray>("body");  // of note 1 then
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("title"); // the editor shows
    QTest::addColumn<bool>("viewMode");
    QTest::addColumn<QByteArray>("indexAfter"); // after the editor's Ctrl+S
    // The text kept among the earlier versions of note 1 of its group afterwards, if any: the
    // text the restored draft replaced, or the draft's own when it is not restored.
    QTest::addColumn<QByteArray>("kept");
    const QByteArray stored = kMark + "stored\r\nbody";
    const QByteArray typed = QString("typed \u00A0\u2028").toUtf8();
    // The conflict title is made from the draft's title and the local time of its last edit, so
    // the expected value is computed by the same function and works in any time zone.
    const QString conflict = conflictTitle(
        "typed \u00A0\u2028", QDateTime(QDate(2025, 3, 1), QTime(12, 34), Qt::UTC).toLocalTime());
    // The form the draft's body takes in a file: the mark in front, and the LF between the lines
    // written as CR LF.
    const QByteArray draftText = kMark + QString("typed body\r\n\u2028\u00A0").toUtf8();
    QTest::newRow("No keeps the draft among the note's versions")
        << "Default"
        << "1" << QByteArray("1:stored\r\n") << stored << false << "" << false
        << QByteArray("1:stored\r\n") << draftText;
    // A new note has no id and so no earlier versions to put the text among. Saying No to it
    // simply deletes the draft.
    QTest::newRow("No deletes the draft of a new note")
        << "Default"
        << "" << QByteArray("1:stored\r\n") << stored << false << "" << false
        << QByteArray("1:stored\r\n") << QByteArray();
    QTest::newRow("onto the unchanged note")
        << "Default"
        << "1" << QByteArray("1:stored\r\n") << stored << true << "typed \u00A0\u2028" << true
        << "1:" + typed + "\r\n"
        << stored;
    // The note is looked for in the draft's own group, and the editor opens with that group active
    // rather than the default one.
    QTest::newRow("onto the note in its own group")
        << "Other"
        << "1" << QByteArray("1:stored\r\n") << stored << true << "typed \u00A0\u2028" << true
        << "1:" + typed + "\r\n"
        << stored;
    // The editor holds the separator as a line break, as the draft's digest has it.
    QTest::newRow("onto a note holding a paragraph separator")
        << "Default"
        << "1" << QByteArray("1:stored\r\n") << kMark + QString("stored\u2029body").toUtf8() << true
        << "typed \u00A0\u2028" << true << "1:" + typed + "\r\n"
        << kMark + QString("stored\u2029body").toUtf8();
    QTest::newRow("a new note") << "Default"
                                << "" << QByteArray("1:stored\r\n") << stored << true
                                << "typed \u00A0\u2028" << false
                                << "1:stored\r\n2:" + typed + "\r\n"
                                << QByteArray();
    // The index holds 2 alone, so the restored text becomes note 3, one more than the highest id,
    // and id 1 is not taken again.
    QTest::newRow("the note is gone")
        << "Default"
        << "1" << QByteArray("2:other\r\n") << QByteArray() << true << "typed \u00A0\u2028" << false
        << "2:other\r\n3:" + typed + "\r\n"
        << QByteArray();
    // "Removed" is not among the groups the test writes, so the text goes to the default group,
    // although a note with id 1 exists there.
    QTest::newRow("its group is gone")
        << "Removed"
        << "1" << QByteArray("1:stored\r\n") << stored << true << "typed \u00A0\u2028" << false
        << "1:stored\r\n2:" + typed + "\r\n"
        << QByteArray();
    // Title and id still match, but the digest of "changed" does not. Both texts are kept: note 1
    // as it is, and the draft as note 2 under the conflict title.
    QTest::newRow("the body changed meanwhile")
        << "Default"
        << "1" << QByteArray("1:stored\r\n") << kMark + "changed" << true << conflict << false
        << "1:stored\r\n2:" + conflict.toUtf8() + "\r\n"
        << QByteArray();
    // A changed title is enough for a conflict, even with the body the draft was begun from.
    QTest::newRow("the title changed meanwhile")
        << "Default"
        << "1" << QByteArray("1:renamed\r\n") << stored << true << conflict << false
        << "1:renamed\r\n2:" + conflict.toUtf8() + "\r\n"
        << QByteArray();
}

void TestDraft::offeredAtStart() {
    QFETCH(QString, group);
    QFETCH(QString, noteId);
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, body);
    QFETCH(bool, yes);
    QFETCH(QString, title);
    QFETCH(bool, viewMode);
    QFETCH(QByteArray, indexAfter);
    QFETCH(QByteArray, kept);
    // A draft of "Removed" falls back to "Default", so the note's files are written and checked
    // there.
    const QString noteGroup = group == "Other" ? "Other" : "Default";
    TestFolder folder;
    writeGroups(folder, {"Default", "Other"});
    folder.write("Notes/" + noteGroup + "/Index.txt", index);
    // An empty column means that there is no body file, as for the note that is gone.
    if (!body.isEmpty())
        folder.write("Notes/" + noteGroup + "/1", body);
    NoteDraft draft = sampleDraft("typed \u00A0\u2028", "typed body\n\u2028\u00A0");
    draft.group = group;
    draft.noteId = noteId;
    // The digest is taken over the text with LF, while the file has CR LF; the two must still
    // count as the same body.
    draft.storedBodyDigest = textDigest("stored\nbody");
    writeNoteDraft(noteDraftPath(), draft);
    ScriptedPrompts prompts;
    prompts.confirmations = {yes};
    TQuilloryMF window;
    const EditorRun run =
        runEditor([&] { window.OfferDraft(); },
                  [&](TForm2& editor) {
                      QCOMPARE(editor.edt1->text(), title);
                      QCOMPARE(bodyText(editor.RichEdit1), draft.body);
                      QCOMPARE(editor.btn1->text(), QString("*Save"));
                      // The restored text is not in the store yet, so it has to count as an
                      // unsaved edit, or closing would drop it without a question.
                      QVERIFY(Modified);
                      QCOMPARE(ViewMode, viewMode);
                      QCOMPARE(ActiveGroupName(), noteGroup);
                      QTest::keyClick(editor.RichEdit1, Qt::Key_S, Qt::ControlModifier);
                      editor.close();
                  });
    // The one box is the offer. The close after Ctrl+S asks nothing, as the save has left nothing
    // unsaved.
    QCOMPARE(prompts.kinds(), QStringList({"confirm"}));
    QCOMPARE(prompts.shown[0].text,
             QString("The note \"typed \u00A0\u2028\" was open and not saved when Quillory last "
                     "closed (edited 2025-03-01 %1). Restore the text?")
                 .arg(draft.edited.toLocalTime().toString("HH:mm")));
    QCOMPARE(run.opened, yes);
    QVERIFY(!run.stayedOpen);
    QCOMPARE(folder.read("Notes/" + noteGroup + "/Index.txt"), indexAfter);
    if (yes) {
        // The note saved is in the last row of the expected index, and its id stands before the
        // first colon: "1:stored", "2:typed" gives 2.
        const QString lastRow = QString(indexAfter).split("\r\n", Qt::SkipEmptyParts).last();
        const QString savedId = lastRow.section(':', 0, 0);
        QCOMPARE(folder.read("Notes/" + noteGroup + "/" + savedId),
                 kMark + QString("typed body\r\n\u2028\u00A0").toUtf8());
    }
    // The folder's name begins with a space. Earlier texts lie in it by group and note id.
    const QDir versions(folder.path("Notes/ versions/" + noteGroup + "/1"));
    QList<QByteArray> texts;
    // Files ending in .txt are passed over; the others hold one earlier text each. Collecting them
    // into a list also catches a text kept twice.
    for (const QString& name : versions.entryList(QDir::Files)) {
        if (!name.endsWith(".txt"))
            texts.append(folder.read("Notes/ versions/" + noteGroup + "/1/" + name));
    }
    QCOMPARE(texts, kept.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{kept});
    QVERIFY(noDraft());
}

void TestDraft::savedDraftIsDroppedQuietly() {
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:typed\r\n");
    folder.write("Notes/Default/1", kMark + "typed body");
    // The digest is still that of "stored body", so the note did change after the draft was begun.
    // As it now holds the draft's title and body, there is nothing to restore and nothing to ask.
    writeNoteDraft(noteDraftPath(), sampleDraft("typed", "typed body"));
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.OfferDraft();
    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(noDraft());
}

// A draft said No to whose text the versions cannot take is not deleted: the error names the
// folder, and the next start offers it again.
void TestDraft::declinedDraftThatCannotBeKeptStays() {
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:stored\r\n");
    folder.write("Notes/Default/1", kMark + "stored body");
    // A plain file takes the place of the folder, so nothing can be stored below it.
    folder.write("Notes/ versions", "a file where the versions go");
    writeNoteDraft(noteDraftPath(), sampleDraft("typed", "typed body"));
    ScriptedPrompts prompts;
    prompts.confirmations = {false};
    TQuilloryMF window;
    window.OfferDraft();
    QCOMPARE(prompts.kinds(), QStringList({"confirm", "error"}));
    QVERIFY2(prompts.shown[1].text.contains(folder.path("Notes/ versions")),
             qPrintable(prompts.shown[1].text));
    QVERIFY(draftHolds("typed", "typed body"));
}

// The rows follow the order in which a name is sought: the draft's title, the title the note had,
// the first line with something written in it, and last a phrase for a note without a name.
void TestDraft::questionNamesTheNote_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("storedTitle");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("named"); // how the question begins
    QTest::newRow("its title") << "typed"
                               << "stored"
                               << "body"
                               << "The note \"typed\"";
    QTest::newRow("the title it had") << ""
                                      << "stored"
                                      << "body"
                                      << "The note \"stored\"";
    // The empty line and the line of spaces are passed over.
    QTest::newRow("the first written line") << ""
                                            << ""
                                            << "\n  \nsecond line\nthird"
                                            << "The note \"second line\"";
    // 70 characters are cut to 60 and an ellipsis.
    QTest::newRow("a long line cut")
        << ""
        << "" << QString(70, 'w') << "The note \"" + QString(60, 'w') + "\u2026\"";
    QTest::newRow("nothing written") << ""
                                     << ""
                                     << "\n \n"
                                     << "An untitled note";
}

void TestDraft::questionNamesTheNote() {
    QFETCH(QString, title);
    QFETCH(QString, storedTitle);
    QFETCH(QString, body);
    QFETCH(QString, named);
    TestFolder folder;
    NoteDraft draft = sampleDraft(title, body);
    draft.storedTitle = storedTitle;
    // Without an id, No deletes the draft straight away. The test then needs no note on disk to
    // keep the text under.
    draft.noteId.clear();
    writeNoteDraft(noteDraftPath(), draft);
    ScriptedPrompts prompts;
    prompts.confirmations = {false};
    TQuilloryMF window;
    window.OfferDraft();
    QCOMPARE(prompts.kinds(), QStringList({"confirm"}));
    QCOMPARE(prompts.shown[0].text,
             named + QString(" was open and not saved when Quillory last closed (edited "
                             "2025-03-01 %1). Restore the text?")
                         .arg(draft.edited.toLocalTime().toString("HH:mm")));
    QVERIFY(noDraft());
}

// Earlier damaged drafts are not overwritten: the number in the name goes up until one is free,
// starting at 2 for the second.
void TestDraft::notWholeDraftIsKeptAside_data() {
    QTest::addColumn<QStringList>("before"); // damaged drafts set aside earlier
    QTest::addColumn<bool>("immovable");
    QTest::addColumn<QString>("keptAs"); // empty: left where it is
    QTest::newRow("set aside") << QStringList() << false << "Quillory.damaged.draft";
    QTest::newRow("beside two set aside before")
        << QStringList({"Quillory.damaged.draft", "Quillory.damaged 2.draft"}) << false
        << "Quillory.damaged 3.draft";
    QTest::newRow("cannot be moved") << QStringList() << true << "";
}

// A damaged draft is said once at the start and set aside under a name that says so: the next
// draft the editor writes would otherwise replace it.
void TestDraft::notWholeDraftIsKeptAside() {
    QFETCH(QStringList, before);
    QFETCH(bool, immovable);
    QFETCH(QString, keptAs);
    TestFolder folder;
    // One byte less is enough to make the draft not whole.
    const QByteArray cut = draftBytes(sampleDraft("title", "body")).chopped(1);
    folder.write("Quillory.draft", cut);
    for (const QString& name : before)
        folder.write(name, "earlier");
    // Made after the draft is written, since an immutable file cannot be written. It is also
    // destroyed before the folder, so it is gone when the folder is cleared away.
    const Immutable immutable(immovable ? QStringList({noteDraftPath()}) : QStringList());
    if (immovable && !immutable.ok())
        QSKIP("chattr +i needs root and a file system that has it");
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.OfferDraft();
    // The user is told, not asked: a draft that is not whole brings no question about restoring
    // it.
    QCOMPARE(prompts.kinds(), QStringList({"inform"}));
    QCOMPARE(prompts.shown[0].caption, QString("Info"));
    const QString problem =
        QString("Cannot read the draft \"%1\": The file is cut short or damaged. It is not "
                "offered as a draft and ")
            .arg(noteDraftPath());
    if (keptAs.isEmpty()) {
        QVERIFY2(prompts.shown[0].text.startsWith(problem +
                                                  "is left as it is: Cannot set the "
                                                  "draft aside \"" +
                                                  noteDraftPath() + "\": "),
                 qPrintable(prompts.shown[0].text));
        QCOMPARE(folder.read("Quillory.draft"), cut);
        return;
    }
    QCOMPARE(prompts.shown[0].text,
             problem + QString("is kept as \"%1\".").arg(folder.path(keptAs)));
    QCOMPARE(folder.read(keptAs), cut);
    QVERIFY(!folder.exists("Quillory.draft"));
    for (const QString& name : before)
        QCOMPARE(folder.read(name), QByteArray("earlier"));
}

void TestDraft::largeFileIsNotReadWhole_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<qint64>("size");
    const QByteArray whole = draftBytes(sampleDraft("title", "body"));
    // The start by which a file is known as a draft.
    const QByteArray mark = whole.left(22);
    constexpr qint64 kGigabytes = 1LL << 30;
    QTest::newRow("a draft's mark, then nothing") << mark << 2 * kGigabytes;
    QByteArray longerThanTheEditor = mark;
    // The length is passed because the bytes contain NULs, at which a plain C string would end.
    longerThanTheEditor.append("\x00\x00\x00\x00\x01\x00\x00\x00", 8); // 4 GB of text
    // The file is larger than the length it claims, so comparing the two would not refuse it. The
    // limit of what the editor holds has to.
    QTest::newRow("a field longer than the editor holds") << longerThanTheEditor << 5 * kGigabytes;
    // The front would read as a good draft. What follows its end makes the file not whole.
    QTest::newRow("a whole draft, then more") << whole << 2 * kGigabytes;
}

// A file of gigabytes at the draft's path (sparse here) is told from a draft by a few of its
// bytes: reading it whole held the first box for seconds and took its size in memory.
void TestDraft::largeFileIsNotReadWhole() {
    QFETCH(QByteArray, start);
    QFETCH(qint64, size);
    TestFolder folder;
    folder.write("Quillory.draft", start);
    QVERIFY(QFile::resize(noteDraftPath(), size));
    // Linux counts in rchar the bytes a process has read, and the number begins 7 characters after
    // the start of "rchar: ". Where the file cannot be opened both readings are -1, their
    // difference is 0, and just the kind and the message are tested.
    const auto bytesRead = [] {
        QFile io("/proc/self/io");
        if (!io.open(QIODevice::ReadOnly))
            return qint64(-1);
        const QByteArray text = io.readAll();
        const qsizetype at = text.indexOf("rchar: ") + 7;
        return text.mid(at, text.indexOf('\n', at) - at).toLongLong();
    };
    const qint64 before = bytesRead();
    const FoundDraft found = readNoteDraft(noteDraftPath());
    const qint64 read = bytesRead() - before;
    QCOMPARE(int(found.kind), int(FoundDraft::Kind::NotWhole));
    QVERIFY2(found.problem.contains("cut short or damaged"), qPrintable(found.problem));
    // The limit of 1 MiB leaves ample room for the reading of the counter itself, which is counted
    // too.
    QVERIFY2(read < (1 << 20), qPrintable(QString("%1 bytes read").arg(read)));
}

// Two Quillorys of one program folder run at once where the second start found the first one
// frozen: the first one's draft is not left behind and is not offered, until that one is gone.
void TestDraft::draftOfARunningQuilloryIsNotOffered() {
    TestFolder folder;
    folder.write("Notes/Default/Index.txt", "1:stored\r\n");
    folder.write("Notes/Default/1", kMark + "stored body");
    writeNoteDraft(noteDraftPath(), sampleDraft("typed", "typed body"));
    QProcess holder;
    // A second process holds the draft, as a Quillory still running would.
    holder.start(LOCKHOLDER_PATH, {noteDraftPath()});
    QVERIFY(holder.waitForReadyRead(10000));
    // The line says that the file is held by now. Offering earlier would race with the start of
    // the helper.
    QCOMPARE(holder.readLine(), QByteArray("held\n"));
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.OfferDraft();
    QVERIFY(prompts.shown.isEmpty());
    // The draft is left where it is, still whole, for the process that owns it.
    QVERIFY(readNoteDraft(noteDraftPath()).kind == FoundDraft::Kind::Whole);

    // Killed, the helper has no chance to let go of the file in an orderly way, as after a crash.
    // Waiting for its end makes sure that the hold is gone before the second offer.
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    window.OfferDraft();
    QCOMPARE(prompts.kinds(), QStringList({"confirm"}));
    QVERIFY(noDraft());
}

// Makes the main function that runs the test class. The .moc file is included below because a
// class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestDraft)
#include "tst_draft.moc"
