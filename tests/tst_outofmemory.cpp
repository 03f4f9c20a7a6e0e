#include "platform/guard.h"
#include "scriptedprompts.h"
#include "testfolder.h"

#include <QProcess>
#include <QtTest>

#include <new>

class TestOutOfMemory : public QObject {
    Q_OBJECT

private slots:
    void commandSaysWhatFailed();
    void readSaysWhatFailed_data();
    void readSaysWhatFailed();
};

void TestOutOfMemory::commandSaysWhatFailed() {
    ScriptedPrompts prompts;
    QVERIFY(!guarded(nullptr, [] { throw std::bad_alloc(); }));
    QCOMPARE(prompts.kinds(), QStringList({"error"}));
    QCOMPARE(prompts.shown[0].text, QString("Not enough memory to finish the command."));
}

void TestOutOfMemory::readSaysWhatFailed_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("what"); // what readprobe reads
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("action");
    // The probe has 256 MB to spare: the bytes of the larger files do not fit, those of the
    // smaller ones do but their text, two bytes a character, does not.
    const qint64 larger = qint64(4) << 30;
    const qint64 smaller = qint64(160) << 20;
    const QString index = "Notes/Default/Index.txt";
    QTest::newRow("index bytes") << index << "index" << larger << "read the index";
    QTest::newRow("index text") << index << "index" << smaller << "read the index";
    QTest::newRow("note bytes") << "Notes/Default/1"
                                << "note" << larger << "read the note";
    QTest::newRow("note text") << "Notes/Default/1"
                               << "note" << smaller << "read the note";
    QTest::newRow("settings bytes") << "Quillory.ini"
                                    << "settings" << larger << "read the file";
}

// Running out of memory while a file is read says what was being done and names the file.
void TestOutOfMemory::readSaysWhatFailed() {
    QFETCH(QString, file);
    QFETCH(QString, what);
    QFETCH(qint64, size);
    QFETCH(QString, action);
    TestFolder folder;
    folder.write(file, "");
    // A sparse file: its size costs no disk.
    QVERIFY(QFile(folder.path(file)).resize(size));
    QProcess probe;
    probe.start(READPROBE_PATH, {folder.dir.path(), what, "256"});
    QVERIFY(probe.waitForFinished(60000));
    const QString error = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 1);
    QCOMPARE(error, QString("Not enough memory to %1 \"%2\".").arg(action, folder.path(file)));
}

QTEST_GUILESS_MAIN(TestOutOfMemory)
#include "tst_outofmemory.moc"
