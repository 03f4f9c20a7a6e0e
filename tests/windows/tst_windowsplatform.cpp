#include "platform/failure.h"
#include "platform/filestamp.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "platform/singleinstance.h"
#include "testfolder.h"

#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

#include <thread>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {
const wchar_t* wide(const QString& text) {
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

// A window class of this run's own, so that no running program or other test is found.
QString uniqueChannel() {
    return QStringLiteral("TQuilloryMF-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

// A handle on path that lets others read it and nothing else, as a virus scanner or a sync
// client holds a file: no write, no rename, no delete meanwhile.
HANDLE holdExclusively(const QString& path) {
    return ::CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}
} // namespace

class TestWindowsPlatform : public QObject {
    Q_OBJECT

private slots:
    void firstClaimMakesTheWindowOfTheClass();
    void laterClaimPostsToTheRunningInstance();
    void closedInstanceLeavesTheNextStartAlone();
    void programFolderIsNative_data();
    void programFolderIsNative();
    void replaceWaitsForAShortHold();
    void replaceOfAHeldFileFailsNamingIt();
    void readFileCanBeRenamedAndDeleted();
    void pathsBeyondTheOldLimit();
};

void TestWindowsPlatform::firstClaimMakesTheWindowOfTheClass() {
    const QString channel = uniqueChannel();
    SingleInstance instance(channel);
    QVERIFY(instance.claim());
    HWND window = ::FindWindowW(wide(channel), nullptr);
    QVERIFY(window);
    QVERIFY(!::IsWindowVisible(window));
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    QCOMPARE(process, ::GetCurrentProcessId());
}

// The second start finds the window, posts WM_APP and is to end; the running instance hears
// of it in its event loop.
void TestWindowsPlatform::laterClaimPostsToTheRunningInstance() {
    const QString channel = uniqueChannel();
    SingleInstance running(channel);
    QVERIFY(running.claim());
    QSignalSpy activated(&running, &SingleInstance::activationRequested);
    SingleInstance later(channel);
    QVERIFY(!later.claim());
    QVERIFY(activated.wait(5000));
    QCOMPARE(activated.count(), 1);
    QVERIFY(::PostMessageW(::FindWindowW(wide(channel), nullptr), WM_APP, 0, 0));
    QTRY_COMPARE(activated.count(), 2);
}

void TestWindowsPlatform::closedInstanceLeavesTheNextStartAlone() {
    const QString channel = uniqueChannel();
    {
        SingleInstance first(channel);
        QVERIFY(first.claim());
    }
    QVERIFY(!::FindWindowW(wide(channel), nullptr));
    SingleInstance next(channel);
    QVERIFY(next.claim());
    QVERIFY(::FindWindowW(wide(channel), nullptr));
}

void TestWindowsPlatform::programFolderIsNative_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("as Qt gives it") << "C:/Quillory"
                                    << "C:\\Quillory\\";
    QTest::newRow("a stick") << "E:/Tools/Quillory Ü"
                             << "E:\\Tools\\Quillory Ü\\";
    QTest::newRow("a share") << "//server/share/Quillory"
                             << "\\\\server\\share\\Quillory\\";
}

// Every path built from the program folder is in the one form Windows writes, "\" alone.
void TestWindowsPlatform::programFolderIsNative() {
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    setProgramFolder(folder);
    QCOMPARE(programFolder(), expected);
    QCOMPARE(nativePath(programFolder() + "Notes/Default\\Index.txt"),
             expected + "Notes\\Default\\Index.txt");
    setProgramFolder({});
}

// A scanner that holds the file for a moment delays the write; it never fails it.
void TestWindowsPlatform::replaceWaitsForAShortHold() {
    TestFolder folder;
    const QString path = folder.path("Index.txt");
    folder.write("Index.txt", "old\r\n");
    HANDLE held = holdExclusively(path);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    std::thread release([held] {
        ::Sleep(300);
        ::CloseHandle(held);
    });
    QString text;
    try {
        writeFileSafely(path, QByteArray("new\r\n"));
    } catch (const Failure& failure) {
        text = failure.text();
    }
    release.join();
    QVERIFY2(text.isEmpty(), qPrintable(text));
    QCOMPARE(folder.read("Index.txt"), QByteArray("new\r\n"));
    QCOMPARE(QDir(folder.path("")).entryList(QDir::Files), QStringList({"Index.txt"}));
}

// A hold that does not end is reported with the file's name; the old content stays whole and
// nothing is left beside it.
void TestWindowsPlatform::replaceOfAHeldFileFailsNamingIt() {
    TestFolder folder;
    const QString path = folder.path("Index.txt");
    folder.write("Index.txt", "old\r\n");
    HANDLE held = holdExclusively(path);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    QString text;
    try {
        writeFileSafely(path, QByteArray("new\r\n"));
    } catch (const Failure& failure) {
        text = failure.text();
    }
    ::CloseHandle(held);
    QVERIFY2(text.startsWith("Cannot write file \"" + path + "\": "), qPrintable(text));
    QCOMPARE(folder.read("Index.txt"), QByteArray("old\r\n"));
    QCOMPARE(QDir(folder.path("")).entryList(QDir::Files), QStringList({"Index.txt"}));
}

// While a body is being read, a sync client may rename or delete it.
void TestWindowsPlatform::readFileCanBeRenamedAndDeleted() {
    TestFolder folder;
    const QString path = folder.path("1");
    folder.write("1", QByteArray(1 << 20, 'x'));
    bool renamed = false;
    bool deleted = false;
    readFileInPieces(path, 4096, [&](QByteArrayView) {
        if (!renamed)
            renamed = ::MoveFileExW(wide(path), wide(folder.path("2")), 0);
        else if (!deleted)
            deleted = ::DeleteFileW(wide(folder.path("2")));
    });
    QVERIFY(renamed);
    QVERIFY(deleted);
}

// A store deep in folders: its paths pass Windows' old limit of 260 characters.
void TestWindowsPlatform::pathsBeyondTheOldLimit() {
    TestFolder folder;
    const QString deep = folder.path(QStringList(6, QString(50, 'd')).join('/'));
    QVERIFY(QDir().mkpath(deep));
    const QString path = QDir::toNativeSeparators(deep + "/Index.txt");
    QVERIFY(path.size() > 300);
    writeFileSafely(path, QByteArray("1:deep\r\n"));
    const FileStamp stamp = fileStamp(path);
    QVERIFY(stamp.exists);
    QCOMPARE(stamp.size, 8);
    writeFileSafely(path, QByteArray("1:deeper\r\n"), stamp);
    QCOMPARE(readWholeFile(path, "read"), QByteArray("1:deeper\r\n"));
}

QTEST_MAIN(TestWindowsPlatform)
#include "tst_windowsplatform.moc"
