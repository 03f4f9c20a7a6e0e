#include "commands.h"
#include "timing.h"

#include "platform/failure.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/safefile.h"
#include "store/state.h"
#include "ui/editor/editorshow.h"
#include "ui/main/conflictsearch.h"
#include "ui/main/main.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

// Operations of the main window on a generated program folder (see generate), timed through
// the same methods the toolbar, the keys and the menus call.

namespace {
[[noreturn]] void stop(const QString& text) {
    std::fprintf(stderr, "quillory_bench: %s\n", qPrintable(text));
    std::exit(1);
}

// Answers every question with Yes; any error box ends the run, since a timing of a command
// that failed means nothing.
class YesPrompts : public Prompts {
public:
    YesPrompts() { setPrompts(this); }
    ~YesPrompts() override { setPrompts(nullptr); }
    bool confirm(QWidget*, const QString&) override { return true; }
    Answer askYesNoCancel(QWidget*, const QString&) override { return Answer::Yes; }
    void inform(QWidget*, const QString&, const QString& text) override { stop(text); }
    QString askText(QWidget*, const QString&, const QString&) override { return {}; }
    void showError(QWidget*, const QString& text) override { stop(text); }
};

// A program folder's notes, kept in memory so that a command that changes them can be undone
// between timed runs.
class StoreSnapshot {
public:
    explicit StoreSnapshot(const QString& folder) : notes(folder + QStringLiteral("/Notes")) {
        QDirIterator it(notes, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw UsageError{QStringLiteral("cannot read %1").arg(path)};
            files.append({path, file.readAll()});
        }
    }

    // Puts every file back as it was and removes the files made since.
    void restore() const {
        QDirIterator it(notes, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::remove(it.next());
        for (const auto& [path, bytes] : files) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                throw UsageError{QStringLiteral("cannot restore %1").arg(path)};
        }
        // On disk, as a store is when a command starts: the command's own syncs would
        // otherwise write out the restored files too.
        syncFileSystem(notes);
    }

private:
    QString notes;
    QList<std::pair<QString, QByteArray>> files;
};

struct WindowArguments {
    QString folder;
    int repeats;
};

WindowArguments windowArguments(const QStringList& args) {
    WindowArguments parsed{QFileInfo(argumentAt(args, 0, "folder")).absoluteFilePath(),
                           positiveArgument(args, 1, "repeats")};
    setProgramFolder(parsed.folder);
    return parsed;
}

// The main window on screen, as the program starts it.
std::unique_ptr<TQuilloryMF> shownWindow() {
    auto window = std::make_unique<TQuilloryMF>();
    window->show();
    QApplication::processEvents();
    return window;
}

void selectTopRows(TQuilloryMF& window, int count) {
    QAbstractItemModel* model = window.lv1->model();
    const QItemSelection rows(model->index(0, 0), model->index(count - 1, 1));
    window.lv1->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
}

QString countFields() {
    return QStringLiteral("notes=%1 shown=%2").arg(Notes.size()).arg(ShownNotes.size());
}

const int kSelectedRows = 1000;
} // namespace

// search <folder> <repeats> <text>: one keystroke that leaves <text> in the search box.
int runSearch(const QStringList& args) {
    const WindowArguments a = windowArguments(args);
    const QString text = argumentAt(args, 2, "text");
    YesPrompts answers;
    const auto window = shownWindow();
    const Timings timings = measure(
        1, a.repeats, [&] { window->btn12->setText(text); },
        [&] { window->btn12->setText(QString()); });
    reportTimings(QStringLiteral("search"),
                  QStringLiteral("chars=%1 %2").arg(text.size()).arg(countFields()), timings);
    return 0;
}

// startup <folder>: the program's start until the note list has been painted once; run.sh
// times the whole process, which ends right after that paint.
int runStartup(const QStringList& args) {
    setProgramFolder(QFileInfo(argumentAt(args, 0, "folder")).absoluteFilePath());
    YesPrompts answers;
    TQuilloryMF window;
    struct FirstPaint : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return false;
        }
    } firstPaint;
    window.lv1->viewport()->installEventFilter(&firstPaint);
    window.show();
    QApplication::exec();
    // Start-up ends with the first paint; freeing the million rows at exit is not part of it.
    std::fflush(stdout);
    std::_Exit(0);
}

// save <folder> <repeats>: the top note opened as by View, its body changed and saved.
int runSave(const QStringList& args) {
    const WindowArguments a = windowArguments(args);
    YesPrompts answers;
    const auto window = shownWindow();
    selectTopRows(*window, 1);
    Timings timings;
    QTimer::singleShot(0, [&] {
        TForm2* editor = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<TForm2*>(widget); found && found->isVisible())
                editor = found;
        if (!editor)
            stop(QStringLiteral("the editor did not open"));
        int edit = 0;
        // Nothing may be thrown out of the editor's event loop.
        try {
            timings = measure(
                1, a.repeats, [&] { editor->Save(); },
                [&] { editor->RichEdit1->appendPlainText(QStringLiteral("edit %1").arg(++edit)); });
        } catch (const Failure& failure) {
            stop(QString::fromUtf8(failure.what()));
        }
        editor->done(0);
    });
    window->ViewNote();
    reportTimings(QStringLiteral("save"), countFields(), timings);
    return 0;
}

namespace {
// Times a command on the top 1000 rows of the window; the store is put back and the rows
// selected again before every run, and the store is put back at the end.
int timeOnSelectedRows(const QString& op, const WindowArguments& a, TQuilloryMF& window,
                       const std::function<void()>& command) {
    const StoreSnapshot snapshot(a.folder);
    const Timings timings = measure(1, a.repeats, command, [&] {
        snapshot.restore();
        window.FillTListView(false);
        selectTopRows(window, kSelectedRows);
    });
    reportTimings(op, QStringLiteral("rows=%1 %2").arg(kSelectedRows).arg(countFields()), timings);
    snapshot.restore();
    return 0;
}
} // namespace

// delete <folder> <repeats>: the top 1000 rows selected and deleted.
int runDelete(const QStringList& args) {
    const WindowArguments a = windowArguments(args);
    YesPrompts answers;
    const auto window = shownWindow();
    return timeOnSelectedRows(QStringLiteral("delete"), a, *window, [&] { window->DeleteNote(); });
}

// move <folder> <repeats>: the top 1000 rows selected and moved to the group Other.
int runMove(const QStringList& args) {
    const WindowArguments a = windowArguments(args);
    YesPrompts answers;
    const auto window = shownWindow();
    window->pm3Popup();
    QAction* other = nullptr;
    for (QAction* entry : window->MovetoGroup1->actions())
        if (Groups.value(entry->data().toInt()) == QLatin1String("Other"))
            other = entry;
    if (!other)
        throw UsageError{QStringLiteral("the folder has no group \"Other\"")};
    return timeOnSelectedRows(QStringLiteral("move"), a, *window,
                              [&] { window->MoveToGroupClick(other); });
}

// look <folder> <repeats>: the window's look through the store for what a sync engine left
// there, from its start until it tells what it found; and the longest time the window's own
// events (a keystroke) waited meanwhile, as a timer that fires whenever the window is idle
// sees it.
int runLook(const QStringList& args) {
    const WindowArguments a = windowArguments(args);
    YesPrompts answers;
    const auto window = shownWindow();
    Timings looks;
    Timings waits;
    for (int i = 0; i <= a.repeats; ++i) {
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer idle;
        idle.setInterval(0);
        QObject::connect(&idle, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        const QMetaObject::Connection found = QObject::connect(
            window->conflictSearch, &ConflictSearch::found, &loop, &QEventLoop::quit);
        clock.start();
        idle.start();
        window->conflictSearch->look(Groups);
        loop.exec();
        const qint64 elapsed = clock.nsecsElapsed();
        QObject::disconnect(found);
        // The first look is untimed, as a warm-up.
        if (i > 0) {
            looks.ms.append(double(elapsed) / 1e6);
            waits.ms.append(double(longest) / 1e6);
        }
    }
    reportTimings(QStringLiteral("look"), countFields(), looks);
    reportTimings(QStringLiteral("lookwait"), countFields(), waits);
    return 0;
}
