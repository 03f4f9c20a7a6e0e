/*
 * Checks that a store of notes survives a writer that is killed, a disk that fills up and syncs
 * that fail. Each test runs a separate driver process on a temporary folder, reads its progress
 * from its standard output and then examines the files it left. The checks go from raw bytes, to
 * the store's own reading functions, to a main window opened on the same folder. Those last two
 * work through process-wide settings such as the program folder, so each helper points them at its
 * store first.
 */
#include "platform/profilefile.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "store/notedraft.h"
#include "testfolder.h"
#include "ui/main/main.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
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
    DefaultDir = "Notes\\";
    const GArray groups = ReadGroupsIndex();
    QVERIFY(!groups.isEmpty());
    for (const QString& group : groups) {
        const QByteArray index = [&] {
            QFile file(programFolder + "/Notes/" + group + "/Index.txt");
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // A write cut in the middle of a line would lack the closing line break. An index that is
        // empty or cannot be opened passes here as one without lines.
        QVERIFY2(index.isEmpty() || index.endsWith("\r\n"), qPrintable(group + ": " + index.right(40)));
        for (const QStringList& row : ReadNotesIndex(group)) {
            QVERIFY2(QFileInfo(programFolder + "/Notes/" + group + "/" + row[0]).isFile(),
                     qPrintable(group + " lists " + row.join(':')));
            // Both ends are tested, so a body that lost its tail shows up even though its file
            // exists.
            const QString body = LoadNoteBody(group, row[0]);
            QVERIFY2(body.startsWith("body ") && body.endsWith("end"),
                     qPrintable(group + '/' + row[0] + " is cut: " + body.right(20)));
        }
    }
}

// The next start of the program shows no error.
void expectCleanStart(const QString& programFolder) {
    // Resets the global options and the loaded state, but also makes its own empty folder the
    // program folder, so the store under test must be set after it.
    TestFolder defaults;
    setProgramFolder(programFolder);
    // Must exist before the window, so that boxes shown while the window is constructed are
    // recorded too.
    ScriptedPrompts prompts;
    TQuilloryMF window;
    QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.shown.value(0).text));
    // A draft left behind is offered as one, never reported as cut short.
    window.OfferDraft();
    // With no scripted answers each confirm box is answered No, and its text is still recorded
    // here.
    for (const ScriptedPrompts::Shown& box : std::as_const(prompts.shown))
        QVERIFY2(box.kind == QLatin1String("confirm"), qPrintable(box.text));
    // A removal cut short is finished by the start.
    QCOMPARE(QDir(programFolder + "/Notes").entryList({" removing *"}, QDir::Dirs), QStringList());
}
} // namespace

class TestCrash : public QObject {
    Q_OBJECT

private slots:
    void killedAtAnyPoint();
    void fullDisk();
    void failingSync();
};

void TestCrash::killedAtAnyPoint() {
    // The fixed seed repeats the same driver seeds and delays in every run; where a kill lands
    // still depends on the machine's speed.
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
        // Waits 150 to 749 ms, so that kills are spread over start-up and many different steps.
        QTest::qWait(150 + int(random() % 600));
        ::kill(pid_t(driver.processId()), SIGKILL);
        driver.waitForFinished();
        const DriverRun run = parse(driver.readAllStandardOutput());
        // Killed before its first step: there is no step to replay, so the attempt does not count
        // as a kill.
        if (run.lastStarted < 0)
            continue;
        ++kills;
        midStep += run.lastDone ? 0 : 1;

        // Each index holds what it held before the step that was cut, or what it held after.
        QTemporaryDir before;
        QTemporaryDir after;
        // The same seed replays the same steps. If step 4 was the last one started, "before" runs
        // 4 steps (0 to 3) and "after" runs 5 (0 to 4).
        runSteps(before.path(), seed, run.lastStarted);
        runSteps(after.path(), seed, run.lastStarted + 1);
        const QMap<QString, QByteArray> beforeFiles = indexFiles(before.path());
        const QMap<QString, QByteArray> afterFiles = indexFiles(after.path());
        const QMap<QString, QByteArray> killedFiles = indexFiles(killed.path());
        for (auto file = killedFiles.cbegin(); file != killedFiles.cend(); ++file) {
            // Each file is judged by itself: a step that touches two indexes may be cut between
            // them, leaving one new and one old.
            const bool known = (beforeFiles.contains(file.key()) &&
                                beforeFiles[file.key()] == file.value()) ||
                               (afterFiles.contains(file.key()) &&
                                afterFiles[file.key()] == file.value());
            QVERIFY2(known, qPrintable(QString("seed %1, step %2: %3 is neither old nor new")
                                           .arg(seed)
                                           .arg(run.lastStarted)
                                           .arg(file.key())));
        }
        expectEveryNoteWhole(killed.path());
        // A kill while typing leaves no draft or a whole one.
        const FoundDraft draft = readNoteDraft(killed.path() + "/Quillory.draft");
        QVERIFY2(draft.kind != FoundDraft::Kind::NotWhole,
                 qPrintable(QString("seed %1, step %2: %3")
                                .arg(seed)
                                .arg(run.lastStarted)
                                .arg(draft.problem)));
        drafts += draft.kind == FoundDraft::Kind::Whole ? 1 : 0;
        // Comes last, because a start finishes interrupted removals and so may change the files
        // that the checks above look at.
        expectCleanStart(killed.path());
    }
    qInfo("%d kills, %d of them inside a step, %d left a draft", kills, midStep, drafts);
    // Guards against a test that passes without testing: enough attempts must reach a step, some
    // must be cut inside one, and some must leave a draft.
    QVERIFY(kills >= 20);
    QVERIFY(midStep > 0);
    QVERIFY(drafts > 0);
}

void TestCrash::fullDisk() {
    if (geteuid() != 0)
        QSKIP("a small tmpfs needs root");
    QTemporaryDir mountPoint;
    // Any result but 0 skips the test, including the negative ones QProcess gives when mount
    // cannot be started.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint.path()}) != 0)
        QSKIP("a small tmpfs cannot be mounted here");
    const DriverRun run = runSteps(mountPoint.path(), 3, 150);
    qInfo("%d steps on a full disk, %lld errors", run.lastStarted + 1, qlonglong(run.errors.size()));
    QVERIFY(!run.errors.isEmpty());
    // Every error must name a path in the store, so that the user can tell which file failed.
    for (const QString& error : run.errors)
        QVERIFY2(error.contains(mountPoint.path()), qPrintable(error));
    QVERIFY(run.errors.join('\n').contains("No space left on device"));
    expectEveryNoteWhole(mountPoint.path());
    // The disk is still mounted and as full as the run left it, so the start has to manage without
    // free space.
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

// The Q_OBJECT class is declared in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestCrash)
#include "tst_crash.moc"
