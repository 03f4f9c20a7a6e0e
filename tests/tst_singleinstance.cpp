#include "platform/singleinstance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {
// A copy of the program in a folder of its own (its settings and notes live beside it) with a
// private runtime folder, so runs of this test never meet a real running instance.
class ProgramCopy {
public:
    ProgramCopy() {
        QFile::copy(QUILLORY_PATH, folder.path() + "/Quillory");
        QDir().mkpath(runtime.path());
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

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

    QString channel() const {
        return runtime.path() + "/TQuilloryMF-" + QString::number(::getuid());
    }

    QTemporaryDir folder;
    QTemporaryDir runtime;
};

void stop(QProcess& process) {
    process.kill();
    process.waitForFinished();
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void laterClaimAsksTheRunningInstance();
    void secondStartHandsOverAndEnds();
    void simultaneousStartsLeaveOneInstance();
    void killedInstanceDoesNotBlockTheNext();
};

void TestSingleInstance::laterClaimAsksTheRunningInstance() {
    QTemporaryDir runtime;
    const QString channel = runtime.path() + "/channel";
    SingleInstance running(channel);
    QSignalSpy activations(&running, &SingleInstance::activationRequested);
    QVERIFY(running.claim());
    SingleInstance later(channel);
    QVERIFY(!later.claim());
    QTRY_COMPARE(activations.size(), 1);
}

void TestSingleInstance::secondStartHandsOverAndEnds() {
    ProgramCopy program;
    auto first = program.start();
    QVERIFY(first->waitForStarted());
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
    QTRY_VERIFY_WITH_TIMEOUT(one->state() == QProcess::NotRunning ||
                                 other->state() == QProcess::NotRunning,
                             10000);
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
    QVERIFY(QFileInfo::exists(program.channel()));

    auto next = program.start();
    QVERIFY(next->waitForStarted());
    QVERIFY(!next->waitForFinished(3000));
    auto later = program.start();
    QVERIFY(later->waitForFinished(10000));
    QCOMPARE(later->exitCode(), 0);
    QCOMPARE(next->state(), QProcess::Running);
    stop(*next);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
