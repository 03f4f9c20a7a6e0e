#include "exfatimage.h"
#include "hostilefiles.h"
#include "platform/failure.h"
#include "platform/filestamp.h"
#include "platform/plainfile.h"
#include "platform/safefile.h"
#include "testfolder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Hidden and system entries are listed too, so that temporary files with a leading dot, pipes and
// broken links show up. QDir sorts by name without regard to case, which the expected lists rely
// on.
QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

QByteArray contentOf(const QString& path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

// A program that cannot be started gives a negative code and so counts as failed, like one that
// ends with an error. The call waits for the program to end.
bool run(const QString& program, const QStringList& arguments) {
    return QProcess::execute(program, arguments) == 0;
}

using Writer = void (*)(const QString& path, const QByteArray& bytes);
// Both ways of writing a file: the one for many files is as safe as the other until a power cut.
const Writer kWriters[] = {writeFileSafely, writeFileSyncedLater};

// Checks that a write fails with the file's name and leaves the old content whole, with no
// temporary file beside it.
void expectRefusedWrite(const QString& folder, const QString& file, const QByteArray& bytes) {
    // Both writers run before the content is looked at, so neither may have touched it.
    for (Writer write : kWriters)
        try {
            write(file, bytes);
            QFAIL("the write was reported as done");
        } catch (const Failure& failure) {
            QVERIFY2(failure.text().contains(file), qPrintable(failure.text()));
        }
    // A failed check in this helper returns from the helper and not from the test that called it,
    // so the clean-up in the callers still runs.
    QFile old(file);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old content"));
    QCOMPARE(folderEntries(folder), QStringList({QFileInfo(file).fileName()}));
}
} // namespace

class TestSafeFile : public QObject {
    Q_OBJECT

private slots:
    void writesAndReplaces();
    void writesManyThenSyncs();
    void writesPiecesOrKeepsOldContent();
    void targetIsAFolder();
    void immutableTarget();
    void fullDisk();
    void failingSync();
    void refusesWhatIsNoPlainFile_data();
    void refusesWhatIsNoPlainFile();
    void checkedWriteKeepsOutsideChanges_data();
    void checkedWriteKeepsOutsideChanges();
    void outsideWriteWhileHeld_data();
    void outsideWriteWhileHeld();
    void readIsStampedAsRead();
    void outsideWriteWithoutExchange_data();
    void outsideWriteWithoutExchange();
    void renameDroppingTheExchange();
};

void TestSafeFile::writesAndReplaces() {
    TestFolder folder;
    const QString file = folder.path("f");
    writeFileSafely(file, "first");
    // The length of 7 takes in the zero byte after the six letters; content is bytes and does not
    // end at a zero.
    writeFileSafely(file, QByteArray("second\0", 7));
    QCOMPARE(folder.read("f"), QByteArray("second\0", 7));
    // Writing nothing over something must leave an empty file, with no rest of the longer content.
    writeFileSafely(file, QByteArray());
    QCOMPARE(folder.read("f"), QByteArray());
    QCOMPARE(folderEntries(folder.path("")), QStringList({"f"}));
}

void TestSafeFile::writesManyThenSyncs() {
    TestFolder folder;
    // Each name is written twice, so the second write replaces a file that has not been synced
    // yet.
    for (const char* name : {"a", "b"}) {
        writeFileSyncedLater(folder.path(name), "first");
        writeFileSyncedLater(folder.path(name), name);
    }
    // One sync, given the folder, follows all the writes; that is the order in which
    // writeFileSyncedLater() is meant to be used.
    syncFileSystem(folder.path(""));
    QCOMPARE(folder.read("a"), QByteArray("a"));
    QCOMPARE(folder.read("b"), QByteArray("b"));
    QCOMPARE(folderEntries(folder.path("")), QStringList({"a", "b"}));
    try {
        syncFileSystem(folder.path("missing"));
        QFAIL("a sync of a missing folder was reported as done");
    } catch (const Failure& failure) {
        QVERIFY2(failure.text().contains(folder.path("missing")), qPrintable(failure.text()));
    }
}

void TestSafeFile::writesPiecesOrKeepsOldContent() {
    TestFolder folder;
    folder.write("f", "old content");
    // This form takes a function that hands over the content in pieces. The file must hold them
    // joined in order: 4 bytes and then 307200.
    writeFileSafely(folder.path("f"), [](const PutBytes& put) {
        put("new ");
        put(QByteArray(300 * 1024, 'x'));
    });
    QCOMPARE(folder.read("f"), "new " + QByteArray(300 * 1024, 'x'));
    folder.write("f", "old content");
    // A type unrelated to Failure shows that an exception thrown by the content function comes out
    // as it was. The piece already put must not reach the file.
    struct Stopped {};
    QVERIFY_THROWS_EXCEPTION(Stopped, writeFileSafely(folder.path("f"), [](const PutBytes& put) {
                                 put("half");
                                 throw Stopped();
                             }));
    QCOMPARE(folder.read("f"), QByteArray("old content"));
    QCOMPARE(folderEntries(folder.path("")), QStringList({"f"}));
}

// A folder of the target's name must be neither replaced nor removed, even though it is empty.
void TestSafeFile::targetIsAFolder() {
    TestFolder folder;
    QDir().mkpath(folder.path("f"));
    for (Writer write : kWriters)
        QVERIFY_THROWS_EXCEPTION(Failure, write(folder.path("f"), "x"));
    QVERIFY(QFileInfo(folder.path("f")).isDir());
}

// The immutable flag stops even root from changing or replacing the file. The file lies in a
// folder of its own, so that the listing holds nothing else.
void TestSafeFile::immutableTarget() {
    TestFolder folder;
    folder.write("sub/f", "old content");
    if (!run("chattr", {"+i", folder.path("sub/f")}))
        QSKIP("chattr +i is not available here");
    expectRefusedWrite(folder.path("sub"), folder.path("sub/f"), "new");
    // A file with the flag set cannot be deleted, so it has to go before the folder can be cleared
    // away.
    run("chattr", {"-i", folder.path("sub/f")});
}

void TestSafeFile::fullDisk() {
    TestFolder folder;
    const QString disk = folder.path("disk");
    QDir().mkpath(disk);
    // The check for root comes first, so without root rights no mount is attempted.
    if (geteuid() != 0 || !run("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", disk}))
        QSKIP("a small tmpfs cannot be mounted here");
    folder.write("disk/f", "old content");
    // 256 KiB cannot fit in 64 KiB, so the write runs out of room after the old file is already in
    // place.
    expectRefusedWrite(disk, disk + "/f", QByteArray(256 * 1024, 'x'));
    run("umount", {disk});
}

// Makes fsync fail in a separate process, because the faults come from a library that has to be
// loaded when the program starts.
void TestSafeFile::failingSync() {
#ifdef __SANITIZE_ADDRESS__
    QSKIP("fiu-run's preloaded library cannot come before AddressSanitizer's; the plain build "
          "runs this");
#endif
    const QString fiuRun = QStandardPaths::findExecutable("fiu-run");
    if (fiuRun.isEmpty())
        QSKIP("fiu-run (Debian package fiu-utils) is not installed");
    TestFolder folder;
    folder.write("f", "old content");
    QProcess probe;
    probe.start(fiuRun, {"-x", "-c", "enable name=posix/io/sync/fsync", WRITEPROBE_PATH,
                         folder.path("f"), "new content"});
    QVERIFY(probe.waitForFinished());
    // An exit code of 1 is the sign of a reported failure; 0 would mean that the failed sync went
    // unnoticed.
    QCOMPARE(probe.exitCode(), 1);
    QVERIFY2(probe.readAllStandardError().contains(folder.path("f").toLocal8Bit()),
             "the error does not name the file");
    // The sync has to be checked before the new file takes the old one's place, or the new content
    // would be here.
    QCOMPARE(folder.read("f"), QByteArray("old content"));
    QCOMPARE(folderEntries(folder.path("")), QStringList({"f"}));
}

void TestSafeFile::refusesWhatIsNoPlainFile_data() {
    addPlantedKindRows();
}

// Puts something other than a plain file at the path and tries to read, open and write it. Each
// try must be refused, and neither the planted thing nor what lies outside the folder may change.
void TestSafeFile::refusesWhatIsNoPlainFile() {
    QFETCH(QString, kind);
    Outside outside;
    TestFolder folder;
    const QString file = folder.path("f");
    QVERIFY(plant(kind, file, outside));
    // Remembered so that the end of the test can tell whether a link was replaced or redirected.
    // For anything but a link it is empty.
    const QString linkTarget = QFileInfo(file).symLinkTarget();
    const auto outsideBefore = snapshot(outside.dir.path());
    // The checks inside return from this lambda alone, so the later tries are still made after one
    // has failed.
    auto expectRefusal = [&](const std::function<void()>& access) {
        try {
            access();
            QFAIL("the file was taken as a plain file");
        } catch (const Failure& failure) {
            QVERIFY2(failure.text().contains(file), qPrintable(failure.text()));
        }
    };
    // A pipe that was opened to be read would keep this waiting for a writer.
    expectRefusal([&] { readWholeFile(file); });
    // The open alone, which meets what is put in place of a file after it was checked,
    // refuses as well and never waits.
    expectRefusal([&] { ::close(openPlainFile("Cannot open file", file).handle); });
    // Writing must neither follow a link to what it points at nor put a new file in the link's
    // place.
    for (Writer write : kWriters)
        expectRefusal([&] { write(file, "new"); });
    QCOMPARE(snapshot(outside.dir.path()), outsideBefore);
    QCOMPARE(folderEntries(outside.dir.path()), QStringList({"canary", "Index.txt"}));
    QCOMPARE(folderEntries(folder.path("")), QStringList({"f"}));
    QCOMPARE(QFileInfo(file).symLinkTarget(), linkTarget);
}

namespace {
// What another program does to the file f in folder between the stamp and the write.
void changeOutside(const QString& change, const TestFolder& folder) {
    // The change "none" matches no branch below and leaves the file alone.
    const QString file = folder.path("f");
    if (change == "replaced") {
        // As a sync engine writes: a new file renamed over the old one.
        folder.write("f.sync", "outside");
        QVERIFY(::rename(QFile::encodeName(folder.path("f.sync")), QFile::encodeName(file)) == 0);
    } else if (change == "rewritten in place, same size and time") {
        struct stat before {};
        QVERIFY(::stat(QFile::encodeName(file), &before) == 0);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadWrite));
        // Three bytes over the first three turn "old content" into "OLD content", so the size
        // stays at 11.
        QVERIFY(in.write("OLD") == 3);
        // Closing writes out the buffer. Were it done after the times are set back, the
        // modification time would move again.
        in.close();
        // Access and modification time can be set back, but the change time cannot, and setting
        // the others moves it. That is what is left to give this change away.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(file), times, 0) == 0);
    } else if (change == "removed") {
        QVERIFY(QFile::remove(file));
    } else if (change == "created") {
        folder.write("f", "outside");
    }
}
} // namespace

void TestSafeFile::checkedWriteKeepsOutsideChanges_data() {
    QTest::addColumn<bool>("existed");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("left");
    QTest::newRow("unchanged") << true << "none" << QByteArray("new");
    // That there is no file is a state that can be stamped too; a file that appears later counts
    // as a change, as the "created" row checks.
    QTest::newRow("none, still none") << false << "none" << QByteArray("new");
    QTest::newRow("replaced") << true << "replaced" << QByteArray("outside");
    QTest::newRow("rewritten in place")
        << true << "rewritten in place, same size and time" << QByteArray("OLD content");
    // The text "<missing>" stands for no file: the write must not bring back what another program
    // removed.
    QTest::newRow("removed") << true << "removed" << QByteArray("<missing>");
    QTest::newRow("created") << false << "created" << QByteArray("outside");
}

// A write over the file as it was stamped leaves whatever another program did meanwhile.
void TestSafeFile::checkedWriteKeepsOutsideChanges() {
    QFETCH(bool, existed);
    QFETCH(QString, change);
    QFETCH(QByteArray, left);
    TestFolder folder;
    if (existed)
        folder.write("f", "old content");
    // The stamp has to be taken before the change and handed to the write after it.
    const FileStamp stamp = fileStamp(folder.path("f"));
    changeOutside(change, folder);
    try {
        writeFileSafely(folder.path("f"), "new", stamp);
        // Reached when the write threw nothing, which is right only if nothing was changed.
        QVERIFY2(change == "none", "the write went over the other program's change");
    } catch (const FileChanged& changed) {
        QVERIFY2(change != "none", qPrintable(changed.text()));
        QVERIFY2(changed.text().contains(folder.path("f")), qPrintable(changed.text()));
    }
    QCOMPARE(folder.read("f"), left);
    // Even when the write is refused, its temporary file must be gone.
    QCOMPARE(folderEntries(folder.path("")),
             left == "<missing>" ? QStringList() : QStringList({"f"}));
}

namespace {
// Runs a probe under gdb with the given commands (pending breakpoints allowed) and gives what
// both printed, or why it could not run.
QString underDebugger(const QStringList& commands, const QStringList& probe) {
    const QString gdb = QStandardPaths::findExecutable("gdb");
    if (gdb.isEmpty())
        return "holding a probe needs gdb (Debian package gdb): bash scripts/deps.sh installs it";
    QStringList arguments = {"-q", "-nx", "-batch", "-ex", "set breakpoint pending on"};
    for (const QString& command : commands)
        arguments << "-ex" << command;
    arguments << "--args" << probe;
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    // LeakSanitizer, in a sanitized build, cannot work under a debugger.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
    run.setProcessEnvironment(environment);
    run.start(gdb, arguments);
    if (!run.waitForFinished(60000))
        return "gdb did not finish";
    return QString::fromLocal8Bit(run.readAll());
}
// Outside writes of the file at %1, as shell commands: a new file renamed over it, as a sync
// engine writes; the same size and modification time, rewritten in place.
const QString kReplaceOutside = QStringLiteral("printf outside > '%1.sync' && mv '%1.sync' '%1'");
const QString kRewriteInPlace = QStringLiteral("touch -r '%1' '%1.time' && printf OLD | dd of='%1' "
                                               "conv=notrunc status=none && touch -m -r '%1.time' "
                                               "'%1' && rm '%1.time'");
} // namespace

void TestSafeFile::outsideWriteWhileHeld_data() {
    QTest::addColumn<QString>("heldAt");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QByteArray>("left");
    // As a sync engine writes: a new file renamed over the old one.
    const QString replace = kReplaceOutside;
    // The same size and modification time: only the change time tells.
    const QString inPlace = kRewriteInPlace;
    // The data is synced; the check before the replacement is still to come.
    QTest::newRow("at the sync, replaced") << "fsync" << replace << QByteArray("outside");
    QTest::newRow("at the sync, rewritten in place")
        << "fsync" << inPlace << QByteArray("OLD content");
    // The check has been made; the replacement is what comes next.
    QTest::newRow("at the replacement, replaced")
        << "renameat2" << replace << QByteArray("outside");
}

// Another program's write that lands while the write is under way, held by a debugger at a
// call of its own, is never overwritten.
void TestSafeFile::outsideWriteWhileHeld() {
    QFETCH(QString, heldAt);
    QFETCH(QString, write);
    QFETCH(QByteArray, left);
    TestFolder folder;
    folder.write("f", "old content");
    const QString file = folder.path("f");
    const QString output =
        underDebugger({"break " + heldAt, QStringLiteral("run"), "shell " + write.arg(file),
                       QStringLiteral("delete"), QStringLiteral("continue")},
                      {WRITEPROBE_PATH, file, "new", "checked"});
    QVERIFY2(output.contains("Breakpoint 1, "), qPrintable(output));
    QVERIFY2(output.contains(file + "\" was changed outside Quillory"), qPrintable(output));
    QCOMPARE(folder.read("f"), left);
    QCOMPARE(folderEntries(folder.path("")), QStringList({"f"}));
}

// A file replaced while it is being opened for a read: the stamp the read gives is that of the
// bytes it read, not of the file that stood at the path a moment before. Paired the other way
// round, a later write would take the new file for the one it read and write over it.
void TestSafeFile::readIsStampedAsRead() {
    TestFolder folder;
    folder.write("f", "old");
    const QString file = folder.path("f");
    const QString replace =
        QStringLiteral("printf 'outside, longer' > '%1.sync' && mv '%1.sync' '%1'").arg(file);
    const QString output = underDebugger(
        {"break main", "run", "break open64", "continue", "shell " + replace, "delete", "continue"},
        {STAMPPROBE_PATH, file});
    QVERIFY2(output.contains("Breakpoint 2, "), qPrintable(output));
    QVERIFY2(output.contains("stamped 15, read 15: outside, longer"), qPrintable(output));
}

namespace {
// A folder mounted through a FUSE file system that passes it through (bindfs, dropflagsfs) for
// the life of the object; missing() says what this machine lacks for it.
class FuseMount {
public:
    explicit FuseMount(const QString& program) {
        if (program.isEmpty() || QStandardPaths::findExecutable(program).isEmpty()) {
            m_missing = program.isEmpty() ? "libfuse 3 (Debian package libfuse3-dev) when the "
                                            "tests were built"
                                          : program + " (Debian package bindfs)";
            return;
        }
        if (geteuid() != 0 || !QFile::exists("/dev/fuse")) {
            m_missing = "root and /dev/fuse";
            return;
        }
        QDir().mkpath(below());
        QDir().mkpath(folder());
        m_fs.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_fs.start(program, {"-f", below(), folder()});
        const auto mounted = [this] {
            struct stat inner {};
            struct stat outer {};
            return ::stat(QFile::encodeName(folder()), &inner) == 0 &&
                   ::stat(QFile::encodeName(m_root.path()), &outer) == 0 &&
                   inner.st_dev != outer.st_dev;
        };
        if (!QTest::qWaitFor(mounted, 10000))
            m_missing = "a FUSE mount that works";
    }
    ~FuseMount() {
        if (m_fs.state() == QProcess::NotRunning)
            return;
        // The replaced file may be held open until the event loop is next idle.
        QProcess::execute("umount", {"--lazy", folder()});
        if (!m_fs.waitForFinished(10000))
            m_fs.kill();
    }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    QString missing() const { return m_missing; }
    QString folder() const { return m_root.filePath("mounted"); }
    QString below() const { return m_root.filePath("below"); }

private:
    QTemporaryDir m_root;
    QProcess m_fs;
    QString m_missing;
};

// The program of a FUSE file system whose rename drops its flags, where it could be built.
QString dropFlagsFs() {
#ifdef DROPFLAGSFS_PATH
    return DROPFLAGSFS_PATH;
#else
    return {};
#endif
}
} // namespace

void TestSafeFile::outsideWriteWithoutExchange_data() {
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<int>("renamesBefore"); // of the probe, before it is held
    QTest::addColumn<QString>("write");
    QTest::addColumn<QByteArray>("left");
    const QString replace = kReplaceOutside;
    // The same size and modification time: exFAT keeps no change time, only the content tells.
    const QString inPlace = kRewriteInPlace;
    // bindfs has links, so the exchange is tried first, and refused.
    for (const auto& [fileSystem, tried] : {std::pair{"exFAT", 0}, std::pair{"bindfs", 1}}) {
        // The first rename sets the old file aside; the second puts the new one in its place.
        QTest::addRow("%s, before the set-aside, replaced", fileSystem)
            << fileSystem << tried << replace << QByteArray("outside");
        QTest::addRow("%s, before the set-aside, rewritten in place", fileSystem)
            << fileSystem << tried << inPlace << QByteArray("OLD content");
        QTest::addRow("%s, set aside, a file put in its place", fileSystem)
            << fileSystem << tried + 1 << replace << QByteArray("outside");
        QTest::addRow("%s, nothing", fileSystem)
            << fileSystem << tried << QStringLiteral("test -f '%1'") << QByteArray("new");
    }
}

// On exFAT and on a FUSE file system without the exchange: another program's write that lands
// while the write is held at either of its renames is never overwritten, and nothing is left
// set aside.
void TestSafeFile::outsideWriteWithoutExchange() {
    QFETCH(QString, fileSystem);
    QFETCH(int, renamesBefore);
    QFETCH(QString, write);
    QFETCH(QByteArray, left);
    std::optional<ExfatImage> stick;
    std::optional<FuseMount> bound;
    QString folder;
    if (fileSystem == "exFAT") {
        stick.emplace();
        if (!stick->missing().isEmpty())
            QSKIP(qPrintable("an exFAT image needs " + stick->missing()));
        folder = stick->folder();
    } else {
        bound.emplace("bindfs");
        if (!bound->missing().isEmpty())
            QSKIP(qPrintable("the file system needs " + bound->missing()));
        folder = bound->folder();
    }
    const QString file = folder + "/f";
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("old content") == 11);
    }
    // Within the tick of its time, as a file just written is, so that its stamp keeps a digest.
    QVERIFY(QProcess::execute("touch", {"-d", "+1 minute", file}) == 0);
    const QString output =
        underDebugger({"break renameat2", QString("ignore 1 %1").arg(renamesBefore), "run",
                       "shell " + write.arg(file), "delete", "continue"},
                      {WRITEPROBE_PATH, file, "new", "checked"});
    QVERIFY2(output.contains("Breakpoint 1, "), qPrintable(output));
    QVERIFY2(output.contains(file + "\" was changed outside Quillory") == (left != "new"),
             qPrintable(output));
    QCOMPARE(contentOf(file), left);
    QCOMPARE(folderEntries(folder), QStringList({"f"}));
}

// A FUSE file system whose rename drops RENAME_EXCHANGE and renames as a plain rename does:
// the write is this program's own and in place, never said to be another program's (it was,
// and one save left rows without bodies). Later writes there still keep an outside change.
void TestSafeFile::renameDroppingTheExchange() {
    const FuseMount mount(dropFlagsFs());
    if (!mount.missing().isEmpty())
        QSKIP(qPrintable("the file system needs " + mount.missing()));
    const QString file = mount.folder() + "/f";
    writeFileSafely(file, "old content");
    for (const QByteArray content : {"first", "second, longer"}) {
        writeFileSafely(file, content, fileStamp(file));
        QCOMPARE(contentOf(file), content);
        QCOMPARE(folderEntries(mount.folder()), QStringList({"f"}));
    }
    const FileStamp stamp = fileStamp(file);
    writeFileSafely(mount.folder() + "/f.sync", "outside");
    QVERIFY(::rename(QFile::encodeName(file + ".sync"), QFile::encodeName(file)) == 0);
    QVERIFY_THROWS_EXCEPTION(FileChanged, writeFileSafely(file, "new", stamp));
    QCOMPARE(contentOf(file), QByteArray("outside"));
    QCOMPARE(folderEntries(mount.folder()), QStringList({"f"}));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
