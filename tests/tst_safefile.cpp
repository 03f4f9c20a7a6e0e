#include "hostilefiles.h"
#include "platform/failure.h"
#include "platform/plainfile.h"
#include "platform/safefile.h"
#include "testfolder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

namespace {
QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

bool run(const QString& program, const QStringList& arguments) {
    return QProcess::execute(program, arguments) == 0;
}

using Writer = void (*)(const QString& path, const QByteArray& bytes);
// Both ways of writing a file: the one for many files is as safe as the other until a power cut.
const Writer kWriters[] = {writeFileSafely, writeFileSyncedLater};

// Checks that a write fails with the file's name and leaves the old content whole, with no
// temporary file beside it.
void expectRefusedWrite(const QString& folder, const QString& file, const QByteArray& bytes) {
    for (Writer write : kWriters)
        try {
            write(file, bytes);
            QFAIL("the write was reported as done");
        } catch (const Failure& failure) {
            QVERIFY2(failure.text().contains(file), qPrintable(failure.text()));
        }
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
};

void TestSafeFile::writesAndReplaces() {
    TestFolder folder;
    const QString file = folder.path("f");
    writeFileSafely(file, "first");
    writeFileSafely(file, QByteArray("second\0", 7));
    QCOMPARE(folder.read("f"), QByteArray("second\0", 7));
    writeFileSafely(file, QByteArray());
    QCOMPARE(folder.read("f"), QByteArray());
    QCOMPARE(folderEntries(folder.path("")), QStringList({"f"}));
}

void TestSafeFile::writesManyThenSyncs() {
    TestFolder folder;
    for (const char* name : {"a", "b"}) {
        writeFileSyncedLater(folder.path(name), "first");
        writeFileSyncedLater(folder.path(name), name);
    }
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
    writeFileSafely(folder.path("f"), [](const PutBytes& put) {
        put("new ");
        put(QByteArray(300 * 1024, 'x'));
    });
    QCOMPARE(folder.read("f"), "new " + QByteArray(300 * 1024, 'x'));
    folder.write("f", "old content");
    struct Stopped {};
    QVERIFY_THROWS_EXCEPTION(Stopped, writeFileSafely(folder.path("f"), [](const PutBytes& put) {
                                 put("half");
                                 throw Stopped();
                             }));
    QCOMPARE(folder.read("f"), QByteArray("old content"));
    QCOMPARE(folderEntries(folder.path("")), QStringList({"f"}));
}

void TestSafeFile::targetIsAFolder() {
    TestFolder folder;
    QDir().mkpath(folder.path("f"));
    for (Writer write : kWriters)
        QVERIFY_THROWS_EXCEPTION(Failure, write(folder.path("f"), "x"));
    QVERIFY(QFileInfo(folder.path("f")).isDir());
}

void TestSafeFile::immutableTarget() {
    TestFolder folder;
    folder.write("sub/f", "old content");
    if (!run("chattr", {"+i", folder.path("sub/f")}))
        QSKIP("chattr +i is not available here");
    expectRefusedWrite(folder.path("sub"), folder.path("sub/f"), "new");
    run("chattr", {"-i", folder.path("sub/f")});
}

void TestSafeFile::fullDisk() {
    TestFolder folder;
    const QString disk = folder.path("disk");
    QDir().mkpath(disk);
    if (geteuid() != 0 || !run("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", disk}))
        QSKIP("a small tmpfs cannot be mounted here");
    folder.write("disk/f", "old content");
    expectRefusedWrite(disk, disk + "/f", QByteArray(256 * 1024, 'x'));
    run("umount", {disk});
}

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
    QCOMPARE(probe.exitCode(), 1);
    QVERIFY2(probe.readAllStandardError().contains(folder.path("f").toLocal8Bit()),
             "the error does not name the file");
    QCOMPARE(folder.read("f"), QByteArray("old content"));
    QCOMPARE(folderEntries(folder.path("")), QStringList({"f"}));
}

void TestSafeFile::refusesWhatIsNoPlainFile_data() {
    addPlantedKindRows();
}

void TestSafeFile::refusesWhatIsNoPlainFile() {
    QFETCH(QString, kind);
    Outside outside;
    TestFolder folder;
    const QString file = folder.path("f");
    QVERIFY(plant(kind, file, outside));
    const QString linkTarget = QFileInfo(file).symLinkTarget();
    const auto outsideBefore = snapshot(outside.dir.path());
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
    for (Writer write : kWriters)
        expectRefusal([&] { write(file, "new"); });
    QCOMPARE(snapshot(outside.dir.path()), outsideBefore);
    QCOMPARE(folderEntries(outside.dir.path()), QStringList({"canary", "Index.txt"}));
    QCOMPARE(folderEntries(folder.path("")), QStringList({"f"}));
    QCOMPARE(QFileInfo(file).symLinkTarget(), linkTarget);
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
