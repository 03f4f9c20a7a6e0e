#include "commands.h"
#include "timing.h"

#include "platform/programfolder.h"
#include "ui/editor/draftkeeper.h"
#include "ui/editor/editorshow.h"
#include "ui/main/main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// Typing into the editor, timed key by key through the body's own key handling and paint.

namespace {
constexpr qsizetype kBodyBytes = 5 * 1024 * 1024;
// How often the draft is taken while the keys are timed: far more often than the program's
// 10 s, so that every run holds many drafts.
constexpr int kDraftEveryMs = 250;

[[noreturn]] void stop(const QString& text) {
    std::fprintf(stderr, "quillory_bench: %s\n", qPrintable(text));
    std::exit(1);
}

// A program folder holding one note whose body is kBodyBytes of lines of prose.
void writeLargeNote(const QString& folder) {
    QByteArray body("\xEF\xBB\xBF");
    body.reserve(kBodyBytes + 100);
    for (int line = 1; body.size() < kBodyBytes; ++line)
        body += "Line " + QByteArray::number(line) +
                " of a long note, typed and read again on a small machine.\r\n";
    QDir().mkpath(folder + QStringLiteral("/Notes/Default"));
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            stop(QStringLiteral("cannot write %1").arg(path));
    };
    put(folder + QStringLiteral("/Notes/Index.txt"), "Default\r\n");
    put(folder + QStringLiteral("/Notes/Default/Index.txt"), "1:a large note\r\n");
    put(folder + QStringLiteral("/Notes/Default/1"), body);
}

// One character typed: the key reaches the body, which changes its text, lays it out and
// paints; timers that are due (the draft's among them) run as they would between two keys.
void typeOneKey(QPlainTextEdit* body) {
    // Prose: words, and a new line every 60 characters or so, as a user types.
    static const QString kText =
        QStringLiteral("Typed at full speed into the middle of a long note, one key at a time.\n");
    static qsizetype next = 0;
    const QChar c = kText.at(next++ % kText.size());
    const bool newLine = c == QLatin1Char('\n');
    const int key = newLine ? int(Qt::Key_Return) : int(c.toUpper().unicode());
    const QString text = newLine ? QStringLiteral("\r") : QString(c);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(body, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(body, &release);
    QApplication::processEvents();
}
} // namespace

// keystroke <folder> <repeats> <draft|nodraft>: one key typed into the middle of a 5 MB body,
// with or without the draft.
int runKeystroke(const QStringList& args) {
    const QString folder = QFileInfo(argumentAt(args, 0, "folder")).absoluteFilePath();
    const int repeats = positiveArgument(args, 1, "repeats");
    const QString mode = argumentAt(args, 2, "draft|nodraft");
    if (mode != QLatin1String("draft") && mode != QLatin1String("nodraft"))
        throw UsageError{QStringLiteral("the third argument is draft or nodraft")};
    const bool draft = mode == QLatin1String("draft");
    setDraftTiming({kDraftEveryMs, kDraftEveryMs, draft});
    writeLargeNote(folder);
    setProgramFolder(folder);
    TQuilloryMF window;
    window.show();
    QApplication::processEvents();
    window.lv1->selectionModel()->select(window.lv1->model()->index(0, 0),
                                         QItemSelectionModel::ClearAndSelect |
                                             QItemSelectionModel::Rows);
    Timings timings;
    // The large body loads while events run: the keys wait for the editor on screen.
    QTimer waitForEditor;
    QObject::connect(&waitForEditor, &QTimer::timeout, [&] {
        TForm2* editor = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<TForm2*>(widget); found && found->isVisible())
                editor = found;
        if (!editor)
            return;
        waitForEditor.stop();
        QTextCursor middle(editor->RichEdit1->document());
        middle.setPosition(editor->RichEdit1->document()->characterCount() / 2);
        editor->RichEdit1->setTextCursor(middle);
        editor->RichEdit1->setFocus();
        QApplication::processEvents();
        timings = measure(100, repeats, [&] { typeOneKey(editor->RichEdit1); });
        // The typed text is not kept: no draft, no question.
        editor->draft().discard();
        editor->done(0);
    });
    waitForEditor.start(0);
    window.ViewNote();
    if (timings.ms.isEmpty())
        stop(QStringLiteral("the editor did not open"));
    reportTimings(
        QStringLiteral("keystroke"),
        QStringLiteral("mode=%1 p99_ms=%2").arg(mode).arg(timings.quantile(0.99), 0, 'f', 3),
        timings);
    return 0;
}
