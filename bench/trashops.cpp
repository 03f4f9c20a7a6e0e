#include "commands.h"
#include "timing.h"

#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "store/keptfiles.h"
#include "store/trash.h"
#include "ui/main/deletednotes.h"
#include "ui/main/main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <functional>

// The trash and the earlier versions of a generated program folder: what they hold and what the
// window of deleted notes costs with them.

namespace {
void writeKeptFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw UsageError{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
}

void makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw UsageError{QStringLiteral("cannot create %1").arg(path)};
}

// One entry of a folder of kept files, as the program writes them: the file, then its record.
void writeEntry(const QString& folder, const QDateTime& when, const QByteArray& text,
                const QString& kind, const RecordFields& fields) {
    const QString name = newEntryName(when);
    writeKeptFile(QDir(folder).filePath(name), text);
    writeKeptFile(QDir(folder).filePath(recordName(name)), recordBytes(kind, fields));
}

// Answers every question with No and ends the run on any error box: opening the window asks
// nothing.
class NoPrompts : public Prompts {
public:
    NoPrompts() { setPrompts(this); }
    ~NoPrompts() override { setPrompts(nullptr); }
    bool confirm(QWidget*, const QString&) override { return false; }
    Answer askYesNoCancel(QWidget*, const QString&) override { return Answer::No; }
    void inform(QWidget*, const QString&, const QString& text) override { fail(text); }
    QString askText(QWidget*, const QString&, const QString&) override { return {}; }
    void showError(QWidget*, const QString& text) override { fail(text); }

private:
    [[noreturn]] static void fail(const QString& text) {
        std::fprintf(stderr, "quillory_bench: %s\n", qPrintable(text));
        std::exit(1);
    }
};

// Ends the window of deleted notes once its list has been painted, and tells when.
class ListPainted : public QObject {
public:
    explicit ListPainted(std::function<void()> painted) : m_painted(std::move(painted)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto* window = qobject_cast<DeletedNotes*>(static_cast<QWidget*>(watched)->window());
        if (window && watched == window->list->viewport() && !m_done) {
            m_done = true;
            m_painted();
            QTimer::singleShot(0, window, &QDialog::reject);
        }
        return false;
    }
    void rearm() { m_done = false; }

private:
    std::function<void()> m_painted;
    bool m_done = false;
};
} // namespace

// keep <folder> <trash entries> [notes with versions]: a trash of <trash entries> deleted notes
// of Default (ids above its notes', deleted within the last 29 days, so that none expires), and
// three earlier versions of each of the top notes of Default, written as the program writes
// them.
int runKeep(const QStringList& args) {
    const QString folder = argumentAt(args, 0, "folder");
    const int entries = positiveArgument(args, 1, "trash entries");
    const int versioned = args.size() > 2 ? positiveArgument(args, 2, "notes with versions") : 0;
    const QString notes = folder + QStringLiteral("/Notes");
    QFile index(notes + QStringLiteral("/Default/Index.txt"));
    if (!index.open(QIODevice::ReadOnly))
        throw UsageError{QStringLiteral("cannot read %1").arg(index.fileName())};
    const int count = int(index.readAll().count('\n'));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString trash = notes + QStringLiteral("/ trash");
    makeFolder(trash);
    for (int i = 0; i < entries; ++i) {
        const QDateTime deleted = now.addSecs(-qint64(i) * 29 * 86400 / entries);
        const QString id = QString::number(count + 1 + i);
        writeEntry(trash, deleted,
                   QByteArrayLiteral("\xEF\xBB\xBF") + "deleted note " + id.toUtf8(),
                   QStringLiteral("Quillory trash 1"),
                   {{QStringLiteral("computer"), QStringLiteral("bench")},
                    {QStringLiteral("deleted"), recordTime(deleted)},
                    {QStringLiteral("group"), QStringLiteral("Default")},
                    {QStringLiteral("id"), id},
                    {QStringLiteral("title"), QStringLiteral("deleted note %1").arg(id)}});
    }
    for (int id = count; id > count - versioned && id > 0; --id) {
        const QString versions = notes + QStringLiteral("/ versions/Default/%1").arg(id);
        makeFolder(versions);
        for (int v = 0; v < 3; ++v) {
            const QDateTime kept = now.addSecs(-3600 * (v + 1));
            writeEntry(versions, kept,
                       QByteArrayLiteral("\xEF\xBB\xBF") + "text " + QByteArray::number(v),
                       QStringLiteral("Quillory version 1"),
                       {{QStringLiteral("computer"), QStringLiteral("bench")},
                        {QStringLiteral("digest"), QString::number(v, 16).rightJustified(16, '0')},
                        {QStringLiteral("kept"), recordTime(kept)},
                        {QStringLiteral("title"), QStringLiteral("note %1").arg(id)}});
        }
    }
    std::printf("generated op=keep trash=%d versioned=%d\n", entries, versioned);
    return 0;
}

// trashwindow <folder> <repeats>: the window of deleted notes opened from the main window's
// menu entry, timed until its list has been painted, and closed; first_ms is the first opening
// of the process (the window's code and the trash folder met for the first time), median_ms
// the openings after it. What start-up leaves for after the first paint (the settling of
// cut-short deletes, the trash's expiry in the background) is waited for first.
int runTrashWindow(const QStringList& args) {
    setProgramFolder(QFileInfo(argumentAt(args, 0, "folder")).absoluteFilePath());
    const int repeats = positiveArgument(args, 1, "repeats");
    NoPrompts answers;
    TQuilloryMF window;
    // What the window does once its list is on screen (settling, the trash's expiry) is over
    // before the first opening.
    bool listPainted = false;
    struct FirstPaint : QObject {
        bool* painted;
        explicit FirstPaint(bool* p) : painted(p) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                *painted = true;
            return false;
        }
    } firstPaint(&listPainted);
    window.lv1->viewport()->installEventFilter(&firstPaint);
    window.show();
    while (!listPainted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.lv1->viewport()->removeEventFilter(&firstPaint);
    QApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    QElapsedTimer clock;
    double painted = -1;
    ListPainted paint([&] { painted = double(clock.nsecsElapsed()) / 1e6; });
    qApp->installEventFilter(&paint);
    double first = -1;
    Timings later;
    for (int run = 0; run <= repeats; ++run) {
        paint.rearm();
        painted = -1;
        clock.start();
        window.DeletedNotes1->trigger();
        if (painted < 0) {
            std::fprintf(stderr, "quillory_bench: the window of deleted notes was not painted\n");
            return 1;
        }
        if (run == 0)
            first = painted;
        else
            later.ms.append(painted);
        QApplication::processEvents();
    }
    qApp->removeEventFilter(&paint);
    reportTimings(QStringLiteral("trashwindow"),
                  QStringLiteral("first_ms=%1").arg(first, 0, 'f', 3), later);
    std::fflush(stdout);
    std::_Exit(0);
}

// settle <folder> <repeats>: SettleCutShortDeletes as a start runs it, once the list is on
// screen, on a store with nothing to settle: what the window is busy with right after its first
// paint.
int runSettle(const QStringList& args) {
    setProgramFolder(QFileInfo(argumentAt(args, 0, "folder")).absoluteFilePath());
    const int repeats = positiveArgument(args, 1, "repeats");
    qsizetype reasons = 0;
    const Timings timings = measure(1, repeats, [&] { reasons = SettleCutShortDeletes().size(); });
    reportTimings(QStringLiteral("settle"), QStringLiteral("reasons=%1").arg(reasons), timings);
    return 0;
}
