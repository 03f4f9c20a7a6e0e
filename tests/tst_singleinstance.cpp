/*
 * Checks that starts sharing a channel leave one instance running, and that a start which cannot
 * use its channel runs alone instead of ending or hanging. Some tests call SingleInstance inside
 * the test process; others launch real copies of the program and judge them by state, exit code
 * and files. A claim that returns true lets the start go on, and false means a running instance
 * has taken it over. The channel is the path of a local socket, with a lock file of the same name
 * plus ".lock" beside it.
 */
#include "platform/singleinstance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A copy of the program in a folder of its own (its settings and notes live beside it) with a
// private runtime folder, so runs of this test never meet a real running instance.
class ProgramCopy {
public:
    ProgramCopy() {
        QFile::copy(QUILLORY_PATH, folder.path() + "/Quillory");
        QDir().mkpath(runtime.path());
        // The folder must be closed to other users. Otherwise each start would refuse the channel
        // and run alone, and the tests that expect the second one to end would fail.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
    }

    // Returns without waiting for the program to come up, so callers wait for what they need. The
    // caller owns the process, and destroying a QProcess that still runs kills it.
    std::unique_ptr<QProcess> start() const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(folder.path() + "/Quillory", {});
        return process;
    }

    // Has to match the path the program builds from XDG_RUNTIME_DIR and the user id. If the two
    // differ, tests waiting for this file run into their timeout.
    QString channel() const {
        return runtime.path() + "/TQuilloryMF-" + QString::number(::getuid());
    }

    QTemporaryDir folder;
    QTemporaryDir runtime;
};

void stop(QProcess& process) {
    // A kill leaves the program no chance to tidy up, so its socket file stays behind.
    // killedInstanceDoesNotBlockTheNext depends on that.
    process.kill();
    process.waitForFinished();
}

// The lines that run writes to this process's standard error.
QStringList standardErrorOf(const std::function<void()>& run) {
    QTemporaryFile file;
    if (!file.open())
        qFatal("cannot open a file for standard error");
    // Text still in the buffer belongs to the real standard error and must leave before the
    // descriptor is redirected. The flush after the run likewise gets its text into the file
    // before the descriptor is put back.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The duplicated descriptor shares its position with the file, which therefore stands at the
    // end of what was written.
    file.seek(0);
    return QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList entries(const QString& folder) {
    // Sockets are listed only with the System filter. Without it a leftover channel would go
    // unnoticed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

// Claims the channel as a start of the program would, and checks that it starts as an
// ordinary instance (the claim succeeds) and says so in one line on standard error.
void claimsAlone(const QString& channel) {
    SingleInstance instance(channel);
    bool claimed = false;
    const QStringList said = standardErrorOf([&] { claimed = instance.claim(); });
    QVERIFY2(claimed, "the start ended without a window");
    QCOMPARE(said.size(), 1);
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void laterClaimAsksTheRunningInstance();
    void secondStartHandsOverAndEnds();
    void simultaneousStartsLeaveOneInstance();
    void killedInstanceDoesNotBlockTheNext();
    void unusableChannelStartsAlone_data();
    void unusableChannelStartsAlone();
    void silentLockHolderStartsAlone_data();
    void silentLockHolderStartsAlone();
};

void TestSingleInstance::laterClaimAsksTheRunningInstance() {
    QTemporaryDir runtime;
    const QString channel = runtime.path() + "/channel";
    SingleInstance running(channel);
    QSignalSpy activations(&running, &SingleInstance::activationRequested);
    QVERIFY(running.claim());
    // The running instance answers in its event loop, here the test's own.
    auto later = std::async(std::launch::async, [&] { return SingleInstance(channel).claim(); });
    // Polling without blocking keeps the event loop turning, and the running instance needs that
    // loop to answer. Calling get() at once would stop the very thread the other claim is waiting
    // for.
    QTRY_VERIFY(later.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    QVERIFY(!later.get());
    QCOMPARE(activations.size(), 1);
}

void TestSingleInstance::secondStartHandsOverAndEnds() {
    ProgramCopy program;
    auto first = program.start();
    QVERIFY(first->waitForStarted());
    // The first start must have created its store and its channel before the folder is recorded.
    // Otherwise its own late files would look like the second one's work.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(program.folder.path() + "/Notes/Default"), 10000);
    QTRY_VERIFY(QFileInfo::exists(program.channel()));
    const QStringList storeBefore = QDir(program.folder.path() + "/Notes").entryList();

    auto second = program.start();
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(!QFileInfo::exists(program.folder.path() + "/Quillory.ini"));
    QCOMPARE(QDir(program.folder.path() + "/Notes").entryList(), storeBefore);
    stop(*first);
}

void TestSingleInstance::simultaneousStartsLeaveOneInstance() {
    ProgramCopy program;
    auto one = program.start();
    auto other = program.start();
    QVERIFY(one->waitForStarted() && other->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        one->state() == QProcess::NotRunning || other->state() == QProcess::NotRunning, 10000);
    // Either start may win, so the roles are sorted out below. The extra wait gives the remaining
    // one time to end too, which would be a failure.
    QTest::qWait(500);
    QProcess& ended = one->state() == QProcess::NotRunning ? *one : *other;
    QProcess& running = one->state() == QProcess::NotRunning ? *other : *one;
    QCOMPARE(ended.exitCode(), 0);
    QCOMPARE(running.state(), QProcess::Running);
    stop(running);
}

void TestSingleInstance::killedInstanceDoesNotBlockTheNext() {
    ProgramCopy program;
    auto killed = program.start();
    QVERIFY(killed->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(program.channel()), 10000);
    stop(*killed);
    // The socket file outlives the killed process, so the next start meets a channel that exists
    // but has nobody behind it.
    QVERIFY(QFileInfo::exists(program.channel()));

    auto next = program.start();
    QVERIFY(next->waitForStarted());
    // Still running after three seconds means that it did not hand over to the dead instance. The
    // later start then shows that it also took over the channel, since that one ends with code 0.
    QVERIFY(!next->waitForFinished(3000));
    auto later = program.start();
    QVERIFY(later->waitForFinished(10000));
    QCOMPARE(later->exitCode(), 0);
    QCOMPARE(next->state(), QProcess::Running);
    stop(*next);
}

void TestSingleInstance::unusableChannelStartsAlone_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("open to everyone") << "0777";
    QTest::newRow("readable by others") << "0755";
    QTest::newRow("owned by another user") << "nobody's";
    QTest::newRow("a symbolic link to a private folder") << "link";
    QTest::newRow("missing") << "missing";
    QTest::newRow("no runtime folder at all") << "none";
    QTest::newRow("a name too long for a local socket") << "long name";
}

// Another local user can plant a runtime folder (Qt's fallback lives in /tmp), listen on the
// channel there or hold its lock: the program must neither hand its start over to whoever that
// is nor wait for them. Like a channel that cannot be set up at all, it runs alone and says why.
void TestSingleInstance::unusableChannelStartsAlone() {
    QFETCH(QString, folder);
    QTemporaryDir base;
    const QString privateFolder = base.path() + "/private";
    QVERIFY(QDir().mkdir(privateFolder));
    QVERIFY(::chmod(qPrintable(privateFolder), 0700) == 0);
    QString channelFolder = privateFolder;
    QString name = "channel";
    if (folder == "0777" || folder == "0755") {
        // The text is read as octal, so "0755" gives 493, the value chmod expects for rwxr-xr-x.
        QVERIFY(::chmod(qPrintable(privateFolder), folder.toUInt(nullptr, 8)) == 0);
    } else if (folder == "nobody's") {
        if (::chown(qPrintable(privateFolder), 65534, 65534) != 0)
            QSKIP("giving a folder to another user needs root");
    } else if (folder == "link") {
        channelFolder = base.path() + "/link";
        QVERIFY(QFile::link(privateFolder, channelFolder));
    } else if (folder == "missing") {
        channelFolder = base.path() + "/missing";
    } else if (folder == "long name") {
        // 200 characters exceed the 108 bytes that Linux allows for a socket path, whatever the
        // folder is.
        name = QString(200, 'c');
    }
    claimsAlone(folder == "none" ? QString() : channelFolder + "/" + name);
    // No socket or lock may be left in the folder. The check covers the link as well, since
    // anything created through it would land here. A missing folder must not be created either.
    QCOMPARE(entries(privateFolder), QStringList());
    QVERIFY(!QFileInfo::exists(base.path() + "/missing"));
}

void TestSingleInstance::silentLockHolderStartsAlone_data() {
    QTest::addColumn<bool>("listening");
    QTest::newRow("the lock holder does not listen") << false;
    QTest::newRow("the lock holder listens and never answers") << true;
}

void TestSingleInstance::silentLockHolderStartsAlone() {
    QFETCH(bool, listening);
    QTemporaryDir runtime;
    const QString channel = runtime.path() + "/channel";
    QLockFile holder(channel + ".lock");
    // A timeout of 0 takes the lock at once or fails. It is held until the test ends, so the claim
    // below cannot get it.
    QVERIFY(holder.tryLock(0));
    QLocalServer server;
    // The system accepts connections to the listening socket, but nothing here replies to them.
    // Connecting is therefore no sign of a live instance, and the claim has to stop waiting for an
    // answer.
    if (listening)
        QVERIFY(server.listen(channel));
    claimsAlone(channel);
}

// No widgets are created in this process, so a core application is enough. It still provides the
// event loop that the local sockets need.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
