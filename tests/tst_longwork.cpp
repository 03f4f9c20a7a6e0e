// Feedback on long commands: the wait cursor, the progress dialog, and nothing else running in
// the middle of them.
#include "editorrun.h"
#include "platform/prompts.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "testfolder.h"
#include "ui/main/longwork.h"
#include "ui/main/main.h"
#include "windowhelpers.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <stdexcept>

namespace {
// A billion milliseconds is about eleven and a half days, so a delay set to this does not run out
// during a test. It still fits a 32-bit int.
constexpr int kNever = 1000 * 1000 * 1000;
// Longer than the pause between two updates of the feedback.
constexpr int kPastUpdate = 80;

// Holds the given delays for one scope. The delays are static in LongWork and would leak into the
// next test, so the destructor puts the defaults back, also when a failed QCOMPARE returns early.
// It restores the defaults rather than the previous values, so two of these must not be nested.
struct Delays {
    explicit Delays(LongWork::Delays delays) { LongWork::setDelays(delays); }
    ~Delays() { LongWork::setDelays(LongWork::defaultDelays()); }
};

// Looks through the application's top-level windows, because the tests get no pointer to the
// dialog from LongWork. A dialog that exists but is hidden counts as none. The caller does not own
// the result.
QProgressDialog* progressDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// overrideCursor() is null while no override is set, so that is tested before the shape is read.
bool waitCursorShown() {
    return QGuiApplication::overrideCursor() &&
           QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// What the user sees while a command works.
struct Seen {
    bool cursor = false;
    // Stays empty when no dialog is up, which the tests use as the sign for "no dialog".
    QString title;
    QString label;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* parent = nullptr;
    // The -1 keeps "no dialog" apart from a dialog that has no buttons, which gives 0.
    int buttons = -1;
};

// Copies the texts and settings out of the dialog, so the result can still be compared after the
// command has ended and the dialog is gone.
Seen seenNow() {
    Seen seen;
    seen.cursor = waitCursorShown();
    if (QProgressDialog* dialog = progressDialog()) {
        seen.title = dialog->windowTitle();
        seen.label = dialog->labelText();
        seen.modality = dialog->windowModality();
        seen.parent = dialog->parentWidget();
        seen.buttons = int(dialog->findChildren<QPushButton*>().size());
    }
    return seen;
}

// Prompts that note whether the command under test had finished when a question came.
class WatchingPrompts : public ScriptedPrompts {
public:
    // Must be set before a "Group+" question can come: calling an empty std::function throws.
    std::function<bool()> finished;
    QList<bool> askedAfterTheWork;

    // Only the "Group+" question is noted. Removing a group also asks for a name while its own
    // work has not begun, and that must not count as a question in the middle of the work.
    QString askText(QWidget* parent, const QString& caption, const QString& prompt) override {
        if (caption == "Group+")
            askedAfterTheWork.append(finished());
        return ScriptedPrompts::askText(parent, caption, prompt);
    }
};
} // namespace

// The tests share the delays of LongWork and the application's override cursor, so each has to end
// with no work running and no cursor left behind.
class TestLongWork : public QObject {
    Q_OBJECT

private slots:
    void feedbackFollowsTheDelays_data();
    void feedbackFollowsTheDelays();
    void countsEachStage();
    void exceptionEndsTheFeedback();
    void staysUntilTheWorkIsDone();
    void putOffCommandsRunAfterTheWork();
    void commandsShowTheirProgress_data();
    void commandsShowTheirProgress();
    void largeBodyLoadsUnderTheWaitCursor_data();
    void largeBodyLoadsUnderTheWaitCursor();
};

void TestLongWork::feedbackFollowsTheDelays_data() {
    QTest::addColumn<int>("cursorMs");
    QTest::addColumn<int>("dialogMs");
    QTest::addColumn<bool>("cursor");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("quick work") << kNever << kNever << false << false;
    QTest::newRow("past the cursor's delay") << 0 << kNever << true << false;
    QTest::newRow("past both delays") << 0 << 0 << true << true;
}

// Reads the feedback while the work is still in scope, then checks that leaving the scope takes it
// all away.
void TestLongWork::feedbackFollowsTheDelays() {
    QFETCH(int, cursorMs);
    QFETCH(int, dialogMs);
    QFETCH(bool, cursor);
    QFETCH(bool, dialog);
    const Delays delays({cursorMs, dialogMs});
    QWidget window;
    window.show();
    {
        LongWork work(&window, "Moving notes");
        // The total is large so that the label has to write it in the manner of the locale, for
        // example as 20,000 in English.
        work.stage("Copying notes", 20000);
        work.tick();
        const Seen seen = seenNow();
        QCOMPARE(seen.cursor, cursor);
        QCOMPARE(!seen.title.isEmpty(), dialog);
        if (dialog) {
            QCOMPARE(seen.title, "Moving notes - " + applicationTitle());
            // The tick shows when the dialog took longer to come up than the interval between
            // updates, as it does in a slow build (the sanitizers').
            const QString total = QLocale().toString(20000);
            QVERIFY2(seen.label == "Copying notes: 0 of " + total ||
                         seen.label == "Copying notes: 1 of " + total,
                     qPrintable(seen.label));
            QCOMPARE(seen.modality, Qt::WindowModal);
            QCOMPARE(seen.parent, &window);
            QCOMPARE(seen.buttons, 0);
        }
    }
    // finish() was not called here, so the destructor alone has to remove the cursor and the
    // dialog.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!progressDialog());
}

// The count belongs to the stage: it starts at 0 again, with a new maximum, when the next stage
// begins.
void TestLongWork::countsEachStage() {
    const Delays delays({0, 0});
    QWidget window;
    window.show();
    LongWork work(&window, "Moving notes");
    work.stage("Copying notes", 3);
    // A tick that comes too soon after the last update need not change the label. Without this
    // wait the label could still read "0 of 3".
    QTest::qSleep(kPastUpdate);
    work.tick();
    QCOMPARE(seenNow().label, QString("Copying notes: 1 of 3"));
    QCOMPARE(progressDialog()->value(), 1);
    work.stage("Removing the moved notes", 2);
    // No wait comes before this check, since a new stage has to show its label at once and not at
    // the next tick.
    QCOMPARE(seenNow().label, QString("Removing the moved notes: 0 of 2"));
    QTest::qSleep(kPastUpdate);
    work.tick();
    QTest::qSleep(kPastUpdate);
    work.tick();
    QCOMPARE(seenNow().label, QString("Removing the moved notes: 2 of 2"));
    // Value and maximum are now equal, the point at which a QProgressDialog hides itself unless
    // told not to.
    QCOMPARE(progressDialog()->maximum(), 2);
    // Done is not gone: the dialog stays until the command has finished.
    QVERIFY(progressDialog());
    work.finish();
    QVERIFY(!progressDialog());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestLongWork::exceptionEndsTheFeedback() {
    const Delays delays({0, 0});
    QWidget window;
    window.show();
    try {
        LongWork work(&window, "Deleting notes");
        work.stage("Deleting notes", 5);
        work.tick();
        QVERIFY(waitCursorShown() && progressDialog());
        // Unwinding destroys the work before the handler is entered, so the checks below see the
        // state that a failed command leaves.
        throw std::runtime_error("disk full");
    } catch (const std::runtime_error&) {
    }
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!progressDialog());
    // A false answer means that no command counts as running any more. Otherwise every later
    // command would be put off.
    QVERIFY(!LongWork::putOff(&window, [] {}));
}

void TestLongWork::staysUntilTheWorkIsDone() {
    const Delays delays({0, 0});
    QWidget window;
    window.show();
    LongWork work(&window, "Moving notes");
    work.stage("Copying notes", 5);
    // With both delays at 0 the dialog is up as soon as the stage begins, before any tick.
    QProgressDialog* dialog = progressDialog();
    QVERIFY(dialog);
    // Escape cancels an ordinary QProgressDialog. Here it has no effect, and unlike close() below
    // it leaves the label as it was.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(dialog->labelText(), QStringLiteral("Copying notes: 0 of 5"));
    dialog->close();
    // The main window has to refuse to close as well, since the command is still working under it.
    window.close();
    work.tick();
    QCOMPARE(progressDialog(), dialog);
    QVERIFY(window.isVisible());
    // A close button that the window manager shows all the same gets an answer.
    QCOMPARE(dialog->labelText(),
             QStringLiteral("Copying notes: 0 of 5\nIt cannot be stopped halfway and closes when "
                            "it is done."));
    work.finish();
    QVERIFY(window.close());
}

void TestLongWork::putOffCommandsRunAfterTheWork() {
    QWidget window;
    QStringList ran;
    // When nothing runs, putOff() returns false and does not call the function: the caller carries
    // on by itself.
    QVERIFY(!LongWork::putOff(&window, [&] { ran << "idle"; }));
    QVERIFY(ran.isEmpty());
    {
        LongWork outer(&window, "Moving notes");
        QVERIFY(LongWork::putOff(&window, [&] { ran << "first"; }));
        {
            // Work can be nested. The end of the inner one must not release the waiting commands,
            // because the outer one still runs.
            LongWork inner(&window, "Opening note");
            QVERIFY(LongWork::putOff(&window, [&] { ran << "second"; }));
            // A waiting command is tied to its receiver and is dropped with it, so it cannot reach
            // a deleted object.
            auto* gone = new QObject;
            QVERIFY(LongWork::putOff(gone, [&] { ran << "of a deleted object"; }));
            delete gone;
        }
        // Even when events are handled in the middle of the work, the waiting commands hold back.
        QCoreApplication::processEvents();
        QVERIFY(ran.isEmpty());
    }
    // Not inside the command: once it has returned to the event loop.
    QVERIFY(ran.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList({"first", "second"}));
}

// The labels read "0 of 3" because the look is taken at the first chance, before a note is
// counted.
void TestLongWork::commandsShowTheirProgress_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::newRow("delete") << "delete"
                            << "Deleting notes"
                            << "Deleting notes: 0 of 3";
    QTest::newRow("move") << "move"
                          << "Moving notes"
                          << "Copying notes to \"Work\": 0 of 3";
    QTest::newRow("remove group") << "remove group"
                                  << "Removing group"
                                  << "Deleting the files of \"Work\": 0 of 3";
}

// The progress of each long command, and a command that comes meanwhile (here a click on
// +Group, as a screen reader could send it) runs after it.
void TestLongWork::commandsShowTheirProgress() {
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QString, label);
    const Delays delays({0, 0});
    TestFolder folder;
    writeGroups(folder, {"Default", "Work"});
    folder.write("Notes/Default/Index.txt", "1:one\r\n2:two\r\n3:three\r\n");
    folder.write("Notes/Work/Index.txt", "7:seven\r\n8:eight\r\n9:nine\r\n");
    for (const char* id : {"1", "2", "3"})
        folder.write(QString("Notes/Default/") + id, "body");
    for (const char* id : {"7", "8", "9"})
        folder.write(QString("Notes/Work/") + id, "body");
    WatchingPrompts prompts;
    TQuilloryMF window;
    window.show();
    std::optional<Seen> seen;
    // The timer fires when events are next handled. The test handles none itself until the end, so
    // a value in seen shows that the command did so while it worked.
    QTimer::singleShot(0, &window, [&] {
        seen = seenNow();
        window.btn9->click();
    });
    if (command == "delete") {
        prompts.finished = [&] { return !folder.exists("Notes/Default/1"); };
        selectRows(window, {0, 1, 2});
        prompts.confirmations = {true};
        window.btn3->click();
    } else if (command == "move") {
        prompts.finished = [&] { return !folder.exists("Notes/Default/1"); };
        selectRows(window, {0, 1, 2});
        window.pm3Popup();
        window.MovetoGroup1->actions()[1]->trigger();
        // The rows are moved in the order shown, newest first, and numbered on from the highest id
        // in the target, 9. So "three" becomes 10, "two" 11 and "one" 12.
        QCOMPARE(folder.read("Notes/Work/Index.txt"),
                 QByteArray("7:seven\r\n8:eight\r\n9:nine\r\n10:three\r\n11:two\r\n12:one\r\n"));
    } else {
        prompts.finished = [&] { return !folder.exists("Notes/Work"); };
        prompts.texts = {"Work"};
        prompts.confirmations = {true};
        window.btn11->click();
    }
    QVERIFY(seen);
    QVERIFY(seen->cursor);
    QCOMPARE(seen->title, title + " - " + applicationTitle());
    QCOMPARE(seen->label, label);
    QCOMPARE(seen->modality, Qt::WindowModal);
    QCOMPARE(seen->parent, &window);
    QVERIFY(prompts.finished());
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!progressDialog());
    // The click on btn9 came during the work, yet it must not have asked anything by the time the
    // command returns.
    QVERIFY(prompts.askedAfterTheWork.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(prompts.askedAfterTheWork, QList<bool>({true}));
}

void TestLongWork::largeBodyLoadsUnderTheWaitCursor_data() {
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<bool>("cursor");
    QTest::newRow("small") << 1 << false;
    QTest::newRow("large") << 5 << true;
}

// The body is loaded before the editor's event loop runs, so whatever runs first in an event
// loop sees the load: under the wait cursor when it is large, and never in the editor.
void TestLongWork::largeBodyLoadsUnderTheWaitCursor() {
    QFETCH(int, megabytes);
    QFETCH(bool, cursor);
    TestFolder folder;
    writeGroups(folder, {"Default"});
    const QByteArray line(78, 'x');
    // Each line is 78 letters plus CR LF, 80 bytes, so 1 megabyte gives 13107 lines and 5 give
    // 65536. The three bytes in front are the UTF-8 byte order mark.
    const QByteArray body = "\xEF\xBB\xBF" + (line + "\r\n").repeated(megabytes * 1024 * 1024 / 80);
    folder.write("Notes/Default/Index.txt", "1:large\r\n");
    folder.write("Notes/Default/1", body);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.show();
    std::optional<bool> cursorWhileLoading;
    QTimer::singleShot(0, &window,
                       [&] { cursorWhileLoading = !visibleEditor() && waitCursorShown(); });
    // Starts as true so that the check below fails if the editor callback never runs.
    bool cursorInEditor = true;
    qsizetype loaded = 0;
    selectRows(window, {0});
    const EditorRun run = runEditor([&] { window.ViewNote(); },
                                    [&](TForm2& editor) {
                                        cursorInEditor = QGuiApplication::overrideCursor();
                                        loaded = editor.RichEdit1->document()->blockCount();
                                        editor.close();
                                    });
    QVERIFY(run.opened);
    QVERIFY(cursorWhileLoading);
    QCOMPARE(*cursorWhileLoading, cursor);
    QVERIFY(!cursorInEditor);
    // Each line feed starts a new block and the body ends in one, so an empty block follows the
    // last line: 13107 line feeds make 13108 blocks. A smaller number would mean that the text was
    // cut short.
    QCOMPARE(loaded, body.count('\n') + 1);
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
