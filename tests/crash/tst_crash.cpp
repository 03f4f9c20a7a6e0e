#include "bodyscan.h"
#include "platform/profilefile.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "store/notedraft.h"
#include "store/owntemporaries.h"
#include "store/sync/copynames.h"
#include "store/trash.h"
#include "testfolder.h"
#include "ui/main/main.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <random>
#include <unistd.h>

namespace {
// What one run of the driver printed.
struct DriverRun {
    // Steps count from 0, so -1 means that no step had begun.
    int lastStarted = -1;
    // Belongs to the step in lastStarted: false means that step was cut short.
    bool lastDone = false;
    QStringList errors;
};

// Each "step" line clears lastDone again, so only the last step counts: "step 4", "done 4", "step
// 5" gives lastStarted 5 and lastDone false.
DriverRun parse(const QByteArray& output) {
    DriverRun run;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("step "))
            run.lastStarted = line.mid(5).toInt(), run.lastDone = false;
        else if (line.startsWith("done "))
            run.lastDone = true;
        else if (line.startsWith("error "))
            run.errors.append(QString::fromUtf8(line.mid(6)));
    }
    return run;
}

// The offscreen platform lets the driver run its windows without a display.
QProcessEnvironment driverEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// Runs the driver to its end: the store as it is after the given number of whole steps.
DriverRun runSteps(const QString& folder, int seed, int steps, const QStringList& prefix = {}) {
    QProcess driver;
    driver.setProcessEnvironment(driverEnvironment());
    const QStringList arguments{folder, QString::number(seed), QString::number(steps)};
    // A prefix is a wrapping command: its first item becomes the program, and the rest of it goes
    // before the driver's path and arguments.
    if (prefix.isEmpty())
        driver.start(CRASHDRIVER_PATH, arguments);
    else
        driver.start(prefix.first(), prefix.mid(1) + QStringList(CRASHDRIVER_PATH) + arguments);
    driver.waitForFinished(120000);
    return parse(driver.readAllStandardOutput());
}

// The group and root index files of a store, by their path below the notes folder. A group
// folder being removed, renamed aside under a random name, holds no group.
QMap<QString, QByteArray> indexFiles(const QString& programFolder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(programFolder + "/Notes", {"Index.txt"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains("/ removing "))
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // The key drops the temporary folder, as in "/Notes/Default/Index.txt", so that stores in
        // different folders can be compared key by key.
        files.insert(path.mid(programFolder.size()), file.readAll());
    }
    return files;
}

// Every group of the root index parses, and every note it lists has a whole body file.
void expectEveryNoteWhole(const QString& programFolder) {
    setProgramFolder(programFolder);
    setNotesPrefix("Notes\\");
    const GArray groups = ReadGroupsIndex();
    QVERIFY(!groups.isEmpty());
    for (const QString& group : groups) {
        const QByteArray index = [&] {
            QFile file(programFolder + "/Notes/" + group + "/Index.txt");
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY2(index.isEmpty() || index.endsWith("\r\n"),
                 qPrintable(group + ": " + index.right(40)));
        for (const QStringList& row : ReadNotesIndex(group)) {
            QVERIFY2(QFileInfo(programFolder + "/Notes/" + group + "/" + row[0]).isFile(),
                     qPrintable(group + " lists " + row.join(':')));
            const QString body = LoadNoteBody(group, row[0]);
            QVERIFY2(body.startsWith("body ") && body.endsWith("end"),
                     qPrintable(group + '/' + row[0] + " is cut: " + body.right(20)));
        }
    }
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bodies of every note a store's indexes list, by their bytes.
QSet<QByteArray> listedBodies(const QString& programFolder) {
    setProgramFolder(programFolder);
    setNotesPrefix("Notes\\");
    QSet<QByteArray> bodies;
    for (const QString& group : ReadGroupsIndex()) {
        for (const QStringList& row : ReadNotesIndex(group))
            bodies.insert(bytesOf(programFolder + "/Notes/" + group + "/" + row[0]));
    }
    return bodies;
}

// The bodies a store keeps: those its indexes list and those in its trash.
QSet<QByteArray> keptBodies(const QString& programFolder) {
    QSet<QByteArray> bodies = listedBodies(programFolder);
    for (const TrashEntry& entry : ListTrash().entries)
        bodies.insert(bytesOf(entry.bodyPath));
    return bodies;
}

// Every body the store listed before the step that was cut is listed after the next start, or
// in the trash, unless the whole step keeps it nowhere either: a save that replaced it.
void expectEveryBodyKept(const QString& killed, const QString& before, const QString& after) {
    const QSet<QByteArray> kept = keptBodies(killed);
    const QSet<QByteArray> keptByTheStep = keptBodies(after);
    for (const QByteArray& body : listedBodies(before))
        QVERIFY2(kept.contains(body) || !keptByTheStep.contains(body),
                 qPrintable("a body is neither listed nor in the trash: " + body.left(20)));
}

// The next start of the program shows no error.
void expectCleanStart(const QString& programFolder) {
    TestFolder defaults;
    setProgramFolder(programFolder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    // As the program starts: shown, and what a delete cut short left is settled once the list
    // is on screen.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(100);
    // The merge of a merge cut short runs again, and may tell what it kept.
    for (const ScriptedPrompts::Shown& box : std::as_const(prompts.shown))
        QVERIFY2(box.kind == QLatin1String("inform"), qPrintable(box.text));
    prompts.shown.clear();
    // A draft left behind is offered as one, never reported as cut short.
    window.OfferDraft();
    for (const ScriptedPrompts::Shown& box : std::as_const(prompts.shown))
        QVERIFY2(box.kind == QLatin1String("confirm"), qPrintable(box.text));
    // A removal or a move cut short is finished by the start.
    QCOMPARE(QDir(programFolder + "/Notes").entryList({" removing *"}, QDir::Dirs), QStringList());
    QCOMPARE(QDir(programFolder + "/Notes").entryList({" moving *"}, QDir::Files | QDir::Hidden),
             QStringList());
}

// A store for moves: Default holds count notes, Work three, every body whole.
void writeMoveStore(const QString& programFolder, int count) {
    const auto write = [&](const QString& relative, const QByteArray& bytes) {
        QFile file(programFolder + "/Notes/" + relative);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    };
    QDir().mkpath(programFolder + "/Notes/Default");
    QDir().mkpath(programFolder + "/Notes/Work");
    write("Index.txt", "Default\r\nWork\r\n");
    const auto fill = [&](const QString& group, const QString& title, int notes) {
        QByteArray index;
        for (int id = 1; id <= notes; ++id) {
            index += QByteArray::number(id) + ':' + title.arg(id).toUtf8() + "\r\n";
            write(group + '/' + QString::number(id),
                  QByteArray("\xEF\xBB\xBF") + "body " + QByteArray::number(id) + "\r\nend");
        }
        write(group + "/Index.txt", index);
    };
    fill("Default", "note %1", count);
    fill("Work", "work %1", 3);
}

// After a move and the next start, every note of writeMoveStore is listed once, in one group
// or the other, and no body is left that no index lists.
void expectEachNoteOnce(const QString& programFolder, int count) {
    setProgramFolder(programFolder);
    setNotesPrefix("Notes\\");
    QStringList titles;
    for (const QString group : {"Default", "Work"}) {
        QSet<QString> listed;
        for (const QStringList& row : ReadNotesIndex(group)) {
            titles.append(row[1]);
            listed.insert(row[0]);
        }
        const QStringList files = QDir(programFolder + "/Notes/" + group)
                                      .entryList(QDir::Files | QDir::Hidden | QDir::System);
        // A temporary index file that a kill left is no note.
        for (const QString& file : files)
            QVERIFY2(file.startsWith("Index.txt") || listed.contains(file),
                     qPrintable(group + '/' + file + " is listed nowhere"));
    }
    QStringList expected;
    for (int id = 1; id <= count; ++id)
        expected.append(QString("note %1").arg(id));
    for (int id = 1; id <= 3; ++id)
        expected.append(QString("work %1").arg(id));
    titles.sort();
    expected.sort();
    QCOMPARE(titles, expected);
}

// Where a move of writeMoveStore's notes stood when it was killed, by its files.
QString moveStage(const QString& programFolder, int count) {
    const QString notes = programFolder + "/Notes/";
    if (QDir(notes).entryList({" moving *"}, QDir::Files | QDir::Hidden).isEmpty())
        return QFileInfo::exists(notes + "Default/1") ? "before the move" : "after the move";
    const auto lines = [&](const QString& group) {
        QFile index(notes + group + "/Index.txt");
        return index.open(QIODevice::ReadOnly) ? index.readAll().count('\n') : -1;
    };
    if (lines("Work") == 3)
        return "while copying";
    return lines("Default") == count ? "between the index writes" : "while deleting the sources";
}

// Where a delete of all of writeMoveStore's Default notes stood when it was killed, by its files.
QString deleteStage(const QString& programFolder, int count) {
    const QDir trash(programFolder + "/Notes/ trash");
    const qsizetype records = trash.entryList({"*.txt"}, QDir::Files).size();
    const qsizetype bodies = trash.entryList(QDir::Files).size() - records;
    QFile index(programFolder + "/Notes/Default/Index.txt");
    const bool listed = index.open(QIODevice::ReadOnly) && index.readAll().count('\n') == count;
    if (listed)
        return records == count ? "before the index" : "writing the records";
    return bodies == count ? "after the delete" : "moving the bodies";
}

// Every file in the notes folder is accounted for: the indexes, the group folders the root
// index lists, the bodies their indexes list, the trash's entries and the versions. No record of
// a command at work is left, nor a temporary file, nor a folder set aside.
void expectEveryFileAccountedFor(const QString& programFolder, const QString& context) {
    setProgramFolder(programFolder);
    setNotesPrefix("Notes\\");
    const QString notes = programFolder + "/Notes/";
    const GArray groups = ReadGroupsIndex();
    QSet<QString> known{"Index.txt", " trash", " versions"};
    for (const QString& group : groups)
        known.insert(group);
    const auto names = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                      QDir::System);
    };
    // A +Group cut short before the root index lists it leaves its folder, empty: nothing in
    // it to account for.
    for (const QString& name : names(notes))
        QVERIFY2(known.contains(name) ||
                     (QFileInfo(notes + name).isDir() && names(notes + name).isEmpty()),
                 qPrintable(context + ": \"" + name + "\" is accounted for nowhere"));
    for (const QString& group : groups) {
        QSet<QString> listed{"Index.txt"};
        for (const QStringList& row : ReadNotesIndex(group))
            listed.insert(row[0]);
        // A sync engine's conflict copy is merged back by the program's next look.
        for (const QString& name : names(notes + group))
            QVERIFY2(listed.contains(name) || mayBeConflictCopy(name),
                     qPrintable(context + ": " + group + '/' + name + " is listed nowhere"));
    }
    QCOMPARE(ListTrash().foreign, QStringList());
}

// Makes every file of the notes folder two hours old: the next start comes later, when a
// temporary file a kill left is old enough to be known as no running write's.
void ageNotesFolder(const QString& programFolder) {
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600);
    QDirIterator it(programFolder + "/Notes", QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(earlier, QFileDevice::FileModificationTime);
    }
}

// Starts movedriver on a store and returns once it is about to move; a prefix (strace) runs
// it.
void startMove(QProcess& driver, const QString& programFolder, const QStringList& prefix = {}) {
    driver.setProcessEnvironment(driverEnvironment());
    const QStringList arguments{MOVEDRIVER_PATH, programFolder, "Work"};
    driver.start(prefix.isEmpty() ? arguments[0] : prefix[0],
                 prefix.isEmpty() ? arguments.mid(1) : prefix.mid(1) + arguments);
    QVERIFY(driver.waitForStarted());
    while (!driver.readAllStandardOutput().contains("moving"))
        QVERIFY(driver.waitForReadyRead(60000));
}
} // namespace

class TestCrash : public QObject {
    Q_OBJECT

private slots:
    void killedAtAnyPoint();
    void killedAtEveryPoint_data();
    void killedAtEveryPoint();
    void killedDuringLargeMoves_data();
    void killedDuringLargeMoves();
    void killedDuringLargeDeletes_data();
    void killedDuringLargeDeletes();
    void fullDisk();
    void failingSync();
    void killedWhileTheSearchCacheIsWritten();
};

void TestCrash::killedAtAnyPoint() {
    std::mt19937 random(7);
    int kills = 0;
    int midStep = 0;
    int drafts = 0;
    for (int attempt = 0; attempt < 30; ++attempt) {
        const int seed = int(random() % 1000);
        QTemporaryDir killed;
        QProcess driver;
        driver.setProcessEnvironment(driverEnvironment());
        driver.start(CRASHDRIVER_PATH, {killed.path(), QString::number(seed), "-1"});
        QVERIFY(driver.waitForStarted());
        QTest::qWait(150 + int(random() % 600));
        driver.kill();
        driver.waitForFinished();
        const DriverRun run = parse(driver.readAllStandardOutput());
        if (run.lastStarted < 0)
            continue;
        ++kills;
        midStep += run.lastDone ? 0 : 1;

        // Each index holds what it held before the step that was cut, or what it held after.
        QTemporaryDir before;
        QTemporaryDir after;
        runSteps(before.path(), seed, run.lastStarted);
        runSteps(after.path(), seed, run.lastStarted + 1);
        const QMap<QString, QByteArray> beforeFiles = indexFiles(before.path());
        const QMap<QString, QByteArray> afterFiles = indexFiles(after.path());
        const QMap<QString, QByteArray> killedFiles = indexFiles(killed.path());
        for (auto file = killedFiles.cbegin(); file != killedFiles.cend(); ++file) {
            const bool known =
                (beforeFiles.contains(file.key()) && beforeFiles[file.key()] == file.value()) ||
                (afterFiles.contains(file.key()) && afterFiles[file.key()] == file.value());
            QVERIFY2(known, qPrintable(QString("seed %1, step %2: %3 is neither old nor new")
                                           .arg(seed)
                                           .arg(run.lastStarted)
                                           .arg(file.key())));
        }
        expectEveryNoteWhole(killed.path());
        // A kill while typing leaves no draft or a whole one.
        const FoundDraft draft = readNoteDraft(killed.path() + "/Quillory.draft");
        QVERIFY2(
            draft.kind != FoundDraft::Kind::NotWhole,
            qPrintable(
                QString("seed %1, step %2: %3").arg(seed).arg(run.lastStarted).arg(draft.problem)));
        drafts += draft.kind == FoundDraft::Kind::Whole ? 1 : 0;
        ageNotesFolder(killed.path());
        expectCleanStart(killed.path());
        RemoveOwnTemporariesIn(foldersWithTemporaries());
        expectEveryBodyKept(killed.path(), before.path(), after.path());
        expectEveryFileAccountedFor(killed.path(),
                                    QString("seed %1, step %2").arg(seed).arg(run.lastStarted));
    }
    qInfo("%d kills, %d of them inside a step, %d left a draft", kills, midStep, drafts);
    QVERIFY(kills >= 20);
    QVERIFY(midStep > 0);
    QVERIFY(drafts > 0);
}

// One command killed at each of its steps that changes a file (each call of the system that
// writes, renames, links, unlinks or makes or removes a folder), one kill a run: after the next
// start and its removal of old temporary files, every note is whole and every file of the notes
// folder is listed, in the trash, or among the versions.
void TestCrash::killedAtEveryPoint_data() {
    QTest::addColumn<QString>("command"); // commanddriver's
    QTest::newRow("save of a new note") << "add";
    QTest::newRow("delete") << "delete";
    QTest::newRow("move") << "move";
    QTest::newRow("-Group") << "removegroup";
    QTest::newRow("merge") << "merge";
}

void TestCrash::killedAtEveryPoint() {
    QFETCH(QString, command);
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        QFAIL("strace (Debian package strace) is not installed");
    // Runs the command on a fresh store in killed, killed at the given call of syscall; gives
    // what it printed.
    const auto runKilled = [&](QTemporaryDir& killed, const QString& syscall, int when) {
        writeMoveStore(killed.path(), 3);
        // Another computer's versions of the three bodies, for the merge.
        for (int id = 1; command == "merge" && id <= 3; ++id) {
            QFile copy(QString("%1/Notes/Default/%2.sync-conflict-20261216-121237-PPBYFAH")
                           .arg(killed.path())
                           .arg(id));
            if (copy.open(QIODevice::WriteOnly))
                copy.write("\xEF\xBB\xBF"
                           "body " +
                           QByteArray::number(id) + " desktop\r\nend");
        }
        QProcess driver;
        driver.setProcessEnvironment(driverEnvironment());
        driver.start(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                              QString("inject=%1:signal=KILL:when=%2").arg(syscall).arg(when),
                              COMMANDDRIVER_PATH, killed.path(), command});
        driver.waitForFinished(60000);
        return driver.readAllStandardOutput();
    };
    int points = 0;
    for (const QString syscall : {"write", "rename", "renameat2", "link", "linkat", "unlink",
                                  "unlinkat", "mkdir", "rmdir"}) {
        // The program's start makes the same calls every time: the first call of the command is
        // found by halving.
        int first = 1;
        for (int last = 256; first < last;) {
            QTemporaryDir killed;
            const int when = (first + last) / 2;
            if (runKilled(killed, syscall, when).contains("running"))
                last = when;
            else
                first = when + 1;
        }
        for (int when = first; when < first + 300; ++when) {
            QTemporaryDir killed;
            if (runKilled(killed, syscall, when).contains("done"))
                break; // the command ran whole: no step of it is left to kill in
            ++points;
            const QString context = QString("%1 killed at %2 #%3").arg(command, syscall).arg(when);
            ageNotesFolder(killed.path());
            expectCleanStart(killed.path());
            RemoveOwnTemporariesIn(foldersWithTemporaries());
            expectEveryNoteWhole(killed.path());
            expectEveryFileAccountedFor(killed.path(), context);
            if (QTest::currentTestFailed())
                return;
        }
    }
    qInfo("%d points", points);
    QVERIFY(points > 0);
}

// A move of thousands of notes killed in any of its stages: every listed note keeps its body,
// and the next start finishes or undoes what the move left. Where the target group is on
// another file system the bodies are copied, not linked.
void TestCrash::killedDuringLargeMoves_data() {
    QTest::addColumn<bool>("copies");
    QTest::addColumn<QString>("killAt"); // strace's syscall and count, or empty for a random time
    QTest::addColumn<QString>("stage");  // where the kill must have come, when it is not random
    QTest::newRow("linking") << false << "link:when=1500"
                             << "while copying";
    QTest::newRow("copying, a copy half written") << true << "write:when=1500"
                                                  << "while copying";
    QTest::newRow("copying, a copy not yet in place") << true << "rename:when=1500"
                                                      << "while copying";
    // An index goes in place by exchanging it with the old one: the second exchange puts the
    // source index in place; the first was the target's.
    QTest::newRow("between the index writes") << false << "renameat2:when=2"
                                              << "between the index writes";
    QTest::newRow("deleting the sources") << false << "unlink:when=1500"
                                          << "while deleting the sources";
    for (int attempt = 0; attempt < 8; ++attempt)
        QTest::addRow("at random %d", attempt) << (attempt % 2 == 1) << ""
                                               << "";
}

void TestCrash::killedDuringLargeMoves() {
    QFETCH(bool, copies);
    QFETCH(QString, killAt);
    QFETCH(QString, stage);
    const int count = 3000;
    if (copies && geteuid() != 0)
        QSKIP("a tmpfs for the target group needs root");
    const QString strace = QStandardPaths::findExecutable("strace");
    if (!killAt.isEmpty() && strace.isEmpty())
        QFAIL("strace (Debian package strace) is not installed");
    QTemporaryDir killed;
    const QString work = killed.path() + "/Notes/Work";
    QDir().mkpath(work);
    if (copies)
        QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "tmpfs", work}), 0);
    const auto unmount = qScopeGuard([&] {
        if (copies)
            QProcess::execute("umount", {work});
    });
    writeMoveStore(killed.path(), count);

    QProcess driver;
    if (killAt.isEmpty()) {
        startMove(driver, killed.path());
        static std::mt19937 random(11);
        QTest::qWait(int(random() % 400));
        // Once the driver has ended there is no process to kill (and pid 0 is this group).
        if (driver.processId() > 0)
            driver.kill();
    } else {
        const QString syscall = killAt.section(':', 0, 0);
        startMove(driver, killed.path(),
                  {strace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                   "inject=" + syscall + ":signal=KILL:" + killAt.section(':', 1)});
    }
    driver.waitForFinished();
    const QString killedIn = moveStage(killed.path(), count);
    qInfo("killed %s", qPrintable(killedIn));
    if (!stage.isEmpty())
        QCOMPARE(killedIn, stage);

    expectEveryNoteWhole(killed.path());
    expectCleanStart(killed.path());
    expectEachNoteOnce(killed.path(), count);
}

// A delete of thousands of notes killed in any of its stages: after the next start every note
// is listed or in the trash under its title, once, with its body, and no body is left that
// nothing lists.
void TestCrash::killedDuringLargeDeletes_data() {
    QTest::addColumn<QString>("killAt"); // strace's syscall and count, or empty for a random time
    QTest::addColumn<QString>("stage");  // where the kill must have come, when it is not random
    QTest::newRow("writing the records") << "renameat2:when=1500"
                                         << "writing the records";
    QTest::newRow("syncing the records") << "syncfs:when=1"
                                         << "before the index";
    // Each record goes in place by a rename, 3000 of them, then the record of the delete at
    // work; the index by an exchange.
    QTest::newRow("after the index, before the bodies") << "renameat2:when=3003"
                                                        << "moving the bodies";
    QTest::newRow("moving the bodies") << "renameat2:when=4500"
                                       << "moving the bodies";
    for (int attempt = 0; attempt < 4; ++attempt)
        QTest::addRow("at random %d", attempt) << ""
                                               << "";
}

void TestCrash::killedDuringLargeDeletes() {
    QFETCH(QString, killAt);
    QFETCH(QString, stage);
    const int count = 3000;
    const QString strace = QStandardPaths::findExecutable("strace");
    if (!killAt.isEmpty() && strace.isEmpty())
        QFAIL("strace (Debian package strace) is not installed");
    QTemporaryDir killed;
    writeMoveStore(killed.path(), count);
    QProcess driver;
    driver.setProcessEnvironment(driverEnvironment());
    if (killAt.isEmpty()) {
        driver.start(DELETEDRIVER_PATH, {killed.path()});
    } else {
        const QString syscall = killAt.section(':', 0, 0);
        driver.start(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                              "inject=" + syscall + ":signal=KILL:" + killAt.section(':', 1),
                              DELETEDRIVER_PATH, killed.path()});
    }
    QVERIFY(driver.waitForStarted());
    while (!driver.readAllStandardOutput().contains("deleting"))
        QVERIFY(driver.waitForReadyRead(60000));
    if (killAt.isEmpty()) {
        static std::mt19937 random(13);
        QTest::qWait(int(random() % 300));
        if (driver.processId() > 0)
            driver.kill();
    }
    driver.waitForFinished();
    const QString killedIn = deleteStage(killed.path(), count);
    qInfo("killed %s", qPrintable(killedIn));
    if (!stage.isEmpty())
        QCOMPARE(killedIn, stage);

    expectEveryNoteWhole(killed.path());
    expectCleanStart(killed.path());
    setProgramFolder(killed.path());
    setNotesPrefix("Notes\\");
    QStringList kept;
    QSet<QString> listed;
    for (const QStringList& row : ReadNotesIndex("Default")) {
        kept.append(row[1] + '=' + bytesOf(killed.path() + "/Notes/Default/" + row[0]).mid(3));
        listed.insert(row[0]);
    }
    const qsizetype stayed = kept.size();
    for (const TrashEntry& entry : ListTrash().entries)
        kept.append(entry.title + '=' + bytesOf(entry.bodyPath).mid(3));
    qInfo("%lld notes listed, %lld in the trash", qlonglong(stayed),
          qlonglong(kept.size() - stayed));
    QStringList expected;
    for (int id = 1; id <= count; ++id)
        expected.append(QString("note %1=body %1\r\nend").arg(id));
    kept.sort();
    expected.sort();
    QCOMPARE(kept, expected);
    for (const QString& file : QDir(killed.path() + "/Notes/Default").entryList(QDir::Files))
        QVERIFY2(file.startsWith("Index.txt") || listed.contains(file),
                 qPrintable("Default/" + file + " is listed nowhere"));
}

void TestCrash::fullDisk() {
    if (geteuid() != 0)
        QSKIP("a small tmpfs needs root");
    QTemporaryDir mountPoint;
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint.path()}) !=
        0)
        QSKIP("a small tmpfs cannot be mounted here");
    const DriverRun run = runSteps(mountPoint.path(), 3, 150);
    qInfo("%d steps on a full disk, %lld errors", run.lastStarted + 1,
          qlonglong(run.errors.size()));
    QVERIFY(!run.errors.isEmpty());
    for (const QString& error : run.errors)
        QVERIFY2(error.contains(mountPoint.path()), qPrintable(error));
    QVERIFY(run.errors.join('\n').contains("No space left on device"));
    expectEveryNoteWhole(mountPoint.path());
    expectCleanStart(mountPoint.path());
    QProcess::execute("umount", {mountPoint.path()});
}

void TestCrash::failingSync() {
    const QString fiuRun = QStandardPaths::findExecutable("fiu-run");
    if (fiuRun.isEmpty())
        QFAIL("fiu-run (Debian package fiu-utils) is not installed");
    QTemporaryDir folder;
    // The store exists: a start that cannot create it has nothing to show.
    QDir().mkpath(folder.path() + "/Notes");
    QFile rootIndex(folder.path() + "/Notes/Index.txt");
    QVERIFY(rootIndex.open(QIODevice::WriteOnly) && rootIndex.write("Default\r\n") == 9);
    // Closing flushes the buffered 9 bytes, so that the driver finds the root index complete.
    rootIndex.close();
    // Under fiu-run each fsync call of the driver fails with a probability of 0.1, while other
    // calls work as usual.
    const DriverRun run =
        runSteps(folder.path(), 5, 120,
                 {fiuRun, "-x", "-c", "enable_random name=posix/io/sync/fsync,probability=0.1"});
    qInfo("%d steps with failing syncs, %lld errors", run.lastStarted + 1,
          qlonglong(run.errors.size()));
    // The last of 120 steps is number 119: the driver must carry on after failed syncs instead of
    // stopping at the first.
    QCOMPARE(run.lastStarted, 119);
    QVERIFY(!run.errors.isEmpty());
    for (const QString& error : run.errors)
        QVERIFY2(error.contains(folder.path()), qPrintable(error));
    expectEveryNoteWhole(folder.path());
    expectCleanStart(folder.path());
}

// The text search's cache is written aside and put in place whole: a kill anywhere leaves the
// cache before or the one written, and either way a search lists what the files hold. Bodies
// change between the kills, so that a cache left from before is stale.
void TestCrash::killedWhileTheSearchCacheIsWritten() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Default");
    const QString cache = dir.filePath("cache/Default");
    QDir().mkpath(folder);
    RandomTexts texts(20270102);
    const int count = 20000;
    const auto writeBody = [&](int id) {
        writeFile(folder + QLatin1Char('/') + QString::number(id), texts.body());
    };
    for (int id = 1; id <= count; ++id)
        writeBody(id);
    NArray notes;
    for (int id = 1; id <= count; ++id)
        notes.append(QString::number(id), QStringLiteral("title"));
    std::mt19937 random(7);
    int whole = 0;
    for (int kill = 0; kill < 12; ++kill) {
        for (int changed = 0; changed < 50; ++changed)
            writeBody(1 + int(random() % count));
        QProcess driver;
        driver.start(CACHEDRIVER_PATH, {folder, cache, QString::number(count)});
        QVERIFY(driver.waitForReadyRead(30000));
        QTest::qWait(int(random() % 400));
        driver.kill();
        driver.waitForFinished(30000);
        whole += driver.readAllStandardOutput().contains("done");
        BodyTexts search(folder, cache);
        for (int needle = 0; needle < 3; ++needle) {
            const QString upperNeedle = texts.needle();
            QCOMPARE(kept(search, notes, upperNeedle), scanned(folder, notes, upperNeedle));
        }
    }
    qInfo() << whole << "of 12 writes of the cache were whole before the kill";
}

// The Q_OBJECT class is declared in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestCrash)
#include "tst_crash.moc"
