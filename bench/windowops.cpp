#include "commands.h"
#include "timing.h"

#include "platform/failure.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/safefile.h"
#include "store/state.h"
#include "store/sync/copysearch.h"
#include "ui/editor/editorshow.h"
#include "ui/main/main.h"
#include "ui/main/textsearchmode.h"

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
    QString askText(QWidget*, const QString&, const QString&) override { return text; }
    void showError(QWidget*, const QString& text) override { stop(text); }

    QString text; // the answer to every question that asks for a text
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

// The anonymous memory of this process (its heap and stacks, not the files it maps), in kB.
long anonymousKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// What the text search keeps beside the settings, in bytes; -1 when it keeps nothing.
qint64 searchCacheBytes(const QString& cacheFolder) {
    const QFileInfoList files = QDir(cacheFolder).entryInfoList(QDir::Files);
    if (files.isEmpty())
        return -1;
    qint64 bytes = 0;
    for (const QFileInfo& file : files)
        bytes += file.size();
    return bytes;
}

// textsearch <folder> <repeats> <text> [nocache]: one keystroke that leaves <text> in the search
// box while it searches titles and text, timed until the list shows its first rows (first_ms,
// the median) and until the whole result is in the list (median_ms). The cache beside the
// settings is removed first and written after the first paint, as at a start without one
// (build_ms, until the worker is idle; cache_bytes); the searches then read it. With nocache the
// cache cannot be written (a file stands where its folder goes), and only the first search,
// which reads every body file, is timed. anon_kb is the most anonymous memory seen while the
// cache was written and after each search.
int runTextSearch(const QStringList& args) {
    const WindowArguments a = windowArguments(args);
    const QString text = argumentAt(args, 2, "text");
    const bool noCache = args.value(3) == QLatin1String("nocache");
    const QString cacheFolder = a.folder + QStringLiteral("/Quillory.searchcache");
    QDir(cacheFolder).removeRecursively();
    QFile::remove(cacheFolder);
    if (noCache) {
        QFile blocker(cacheFolder);
        if (!blocker.open(QIODevice::WriteOnly))
            stop(QStringLiteral("cannot create %1").arg(cacheFolder));
    }
    YesPrompts answers;
    QElapsedTimer building;
    building.start();
    const auto window = shownWindow();
    window->btn12TextMode->setOn(true);
    double buildMs = -1;
    long anonKb = 0;
    if (!noCache) {
        // The window waits for the user meanwhile, as the worker needs it to.
        while (searchCacheBytes(cacheFolder) < 0 || window->btn12TextMode->isPreparing()) {
            QEventLoop waiting;
            QTimer::singleShot(5, &waiting, &QEventLoop::quit);
            waiting.exec();
            anonKb = std::max(anonKb, anonymousKb());
        }
        buildMs = double(building.nsecsElapsed()) / 1e6;
    }
    Timings first;
    Timings whole;
    // The first run is not timed, as with measure(), unless it is the one that reads the files.
    const int runs = noCache ? 1 : a.repeats + 1;
    for (int run = 0; run < runs; ++run) {
        window->btn12->setText(QString());
        QElapsedTimer clock;
        clock.start();
        window->btn12->setText(text);
        double firstMs = -1;
        while (window->btn12TextMode->isRunning()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (firstMs < 0 && window->lv1->model()->rowCount() > 0)
                firstMs = double(clock.nsecsElapsed()) / 1e6;
        }
        const double wholeMs = double(clock.nsecsElapsed()) / 1e6;
        anonKb = std::max(anonKb, anonymousKb());
        if (noCache || run > 0) {
            first.ms.append(firstMs < 0 ? wholeMs : firstMs);
            whole.ms.append(wholeMs);
        }
    }
    reportTimings(QStringLiteral("textsearch"),
                  QStringLiteral("chars=%1 %2 first_ms=%3 build_ms=%4 cache_bytes=%5 anon_kb=%6")
                      .arg(text.size())
                      .arg(countFields())
                      .arg(first.median(), 0, 'f', 3)
                      .arg(buildMs, 0, 'f', 3)
                      .arg(searchCacheBytes(cacheFolder))
                      .arg(anonKb),
                  whole);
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
            // Ended as soon as the paint is over, before the work the window leaves for after
            // it (settling cut-short deletes, the look for conflict copies), which Qt's quit
            // would still let run.
            if (event->type() == QEvent::Paint)
                QTimer::singleShot(0, qApp, [] {
                    std::fflush(stdout);
                    std::_Exit(0);
                });
            return false;
        }
    } firstPaint;
    window.lv1->viewport()->installEventFilter(&firstPaint);
    window.show();
    // Start-up ends with the first paint; freeing the million rows at exit is not part of it.
    return QApplication::exec();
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
                [&] {
                    QApplication::processEvents();
                    editor->RichEdit1->appendPlainText(QStringLiteral("edit %1").arg(++edit));
                });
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
// Times a command on the top rows of the window; the store is put back and the rows selected
// again before every run, and the store is put back at the end.
int timeOnSelectedRows(const QString& op, const WindowArguments& a, int rows, TQuilloryMF& window,
                       const std::function<void()>& command) {
    const StoreSnapshot snapshot(a.folder);
    const Timings timings = measure(1, a.repeats, command, [&] {
        // Idle between two commands, as the program is: what a command left for then is done.
        QApplication::processEvents();
        snapshot.restore();
        window.FillTListView(false);
        selectTopRows(window, rows);
    });
    reportTimings(op, QStringLiteral("rows=%1 %2").arg(rows).arg(countFields()), timings);
    snapshot.restore();
    return 0;
}

QAction* moveEntryToOther(TQuilloryMF& window) {
    window.pm3Popup();
    for (QAction* entry : window.MovetoGroup1->actions())
        if (Groups.value(entry->data().toInt()) == QLatin1String("Other"))
            return entry;
    throw UsageError{QStringLiteral("the folder has no group \"Other\"")};
}
} // namespace

// delete <folder> <repeats> [rows]: the top rows (1000 unless given) selected and deleted.
int runDelete(const QStringList& args) {
    const WindowArguments a = windowArguments(args);
    const int rows = args.size() > 2 ? positiveArgument(args, 2, "rows") : kSelectedRows;
    YesPrompts answers;
    const auto window = shownWindow();
    return timeOnSelectedRows(QStringLiteral("delete"), a, rows, *window,
                              [&] { window->DeleteNote(); });
}

// move <folder> <repeats>: the top 1000 rows selected and moved to the group Other.
int runMove(const QStringList& args) {
    const WindowArguments a = windowArguments(args);
    YesPrompts answers;
    const auto window = shownWindow();
    QAction* other = moveEntryToOther(*window);
    return timeOnSelectedRows(QStringLiteral("move"), a, kSelectedRows, *window,
                              [&] { window->MoveToGroupClick(other); });
}

// remove <folder> <group>: -Group of the group, timed once: run.sh puts the group's folder back
// between runs, which takes far longer than the removal.
int runRemove(const QStringList& args) {
    setProgramFolder(QFileInfo(argumentAt(args, 0, "folder")).absoluteFilePath());
    YesPrompts answers;
    answers.text = argumentAt(args, 1, "group");
    const auto window = shownWindow();
    if (!Groups.contains(answers.text))
        throw UsageError{QStringLiteral("the folder has no group \"%1\"").arg(answers.text)};
    const Timings timings = measure(0, 1, [&] { window->RemoveGroup(); });
    reportTimings(QStringLiteral("remove"), QStringLiteral("groups=%1").arg(Groups.size()),
                  timings);
    return 0;
}

// once <folder> <delete|move> <rows>: the command once on the top rows, and the end: the peak
// memory of a process that started, showed the list and ran it, next to that of start-up alone.
// The store stays changed; run.sh puts it back.
int runOnce(const QStringList& args) {
    setProgramFolder(QFileInfo(argumentAt(args, 0, "folder")).absoluteFilePath());
    const QString command = argumentAt(args, 1, "command");
    const int rows = positiveArgument(args, 2, "rows");
    YesPrompts answers;
    const auto window = shownWindow();
    selectTopRows(*window, rows);
    if (command == QLatin1String("delete"))
        window->DeleteNote();
    else if (command == QLatin1String("move"))
        window->MoveToGroupClick(moveEntryToOther(*window));
    else
        throw UsageError{QStringLiteral("no command \"%1\"").arg(command)};
    std::fflush(stdout);
    std::_Exit(0);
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
