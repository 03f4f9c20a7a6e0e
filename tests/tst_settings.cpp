/*
 * Runs the settings code against real ini files in a temporary folder and compares both the values
 * read and the bytes written. The settings are shared globals: readSettings fills them from the
 * file and returns the active group, while writeSettings stores them along with the geometry and
 * group it is given. Most tests therefore set up a folder first, then the file or the globals, and
 * only then call the code. The geometry functions also obey those globals, which decide what they
 * read or store.
 */
#include "hostilefiles.h"
#include "platform/failure.h"
#include "platform/profilefile.h"
#include "settings/settings.h"
#include "testfolder.h"

#include <QtTest>

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void defaultsWithoutFile();
    void values_data();
    void values();
    void writeSettingsOrderAndValues();
    void minimizedWindowStoresWasMaximized();
    void mainWindowGeometry_data();
    void mainWindowGeometry();
    void editorGeometry();
    void failedWriteNamesTheFile();
    void plantedSettingsFile_data();
    void plantedSettingsFile();
};

void TestSettings::defaultsWithoutFile() {
    TestFolder folder;
    // These start at values other than the defaults, so a read that left them alone when the file
    // is missing would fail below.
    RememberMWS = AutoSave = true;
    WordWrap = false;
    EditorFontSize = 3;
    DefaultDir = "x";
    const int activeGroup = readSettings();
    QVERIFY(!RememberMWS && !RememberMWP && !MinimizeST && !RememberEWS && !RememberEWP);
    QVERIFY(!AutoSave);
    QVERIFY(WordWrap);
    QCOMPARE(EditorFontSize, 11);
    QCOMPARE(DefaultDir, QString("Notes\\"));
    QCOMPARE(activeGroup, 0);
    // Reading must not create the file as a side effect.
    QVERIFY(!folder.exists("Quillory.ini"));
}

// Each row supplies one line of the Editor section; the column that line does not concern expects
// its default, 11 or true. Text that does not parse as a whole number also gives the default,
// while a negative number passes through unclamped.
void TestSettings::values_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<bool>("wordWrap");
    QTest::newRow("decimal") << QByteArray("EditorFontSize=20") << 20 << true;
    // 0x1A is 1 * 16 + 10 = 26.
    QTest::newRow("hexadecimal") << QByteArray("EditorFontSize=0x1A") << 26 << true;
    QTest::newRow("upper-case hexadecimal") << QByteArray("EditorFontSize=0X1a") << 26 << true;
    QTest::newRow("negative") << QByteArray("EditorFontSize=-3") << -3 << true;
    QTest::newRow("not a number") << QByteArray("EditorFontSize=big") << 11 << true;
    QTest::newRow("bare 0x") << QByteArray("EditorFontSize=0x") << 11 << true;
    QTest::newRow("bad hexadecimal") << QByteArray("EditorFontSize=0x1G") << 11 << true;
    QTest::newRow("beyond 32 bits") << QByteArray("EditorFontSize=99999999999") << 11 << true;
    QTest::newRow("quoted") << QByteArray("EditorFontSize=\"12\"") << 12 << true;
    // Booleans are read as numbers, so the word false does not parse and the default true stands.
    // Any doubt is settled by the next two rows: 0 is false and 2 is true.
    QTest::newRow("Boolean as text") << QByteArray("WordWrap=false") << 11 << true;
    QTest::newRow("Boolean 0") << QByteArray("WordWrap=0") << 11 << false;
    QTest::newRow("Boolean 2") << QByteArray("WordWrap=2") << 11 << true;
}

void TestSettings::values() {
    QFETCH(QByteArray, line);
    QFETCH(int, fontSize);
    QFETCH(bool, wordWrap);
    TestFolder folder;
    // The fixed lines carry cases too: MinimizeST=true is no number and stays false, RememberEWP=2
    // counts as true, and the quoted folder loses its quotes but keeps its last backslash. The
    // row's line comes last so that it falls under Editor.
    folder.write("Quillory.ini",
                 "[General]\r\nMinimizeST=true\r\nRememberEWP=2\r\n"
                 "DefaultDir=\"D:\\My Notes\\\"\r\nActiveGroup=0x2\r\n[Editor]\r\n" +
                     line + "\r\n");
    const int activeGroup = readSettings();
    QCOMPARE(EditorFontSize, fontSize);
    QCOMPARE(WordWrap, wordWrap);
    QVERIFY(!MinimizeST);
    QVERIFY(RememberEWP);
    QCOMPARE(DefaultDir, QString("D:\\My Notes\\"));
    QCOMPARE(activeGroup, 2);
}

void TestSettings::writeSettingsOrderAndValues() {
    TestFolder folder;
    folder.write("Quillory.ini", "; kept\r\n[General]\r\nMine=1\r\n");
    RememberMWP = MinimizeST = AutoSave = true;
    EditorFontSize = 14;
    // The geometry is given as left, top, width, height, but the file lists top before left and
    // height before width. The comment and the foreign key Mine must survive, with the new keys
    // placed after them.
    writeSettings(2, {10, 20, 1000, 700, true}, false, false);
    QCOMPARE(folder.read("Quillory.ini"),
             QByteArray("; kept\r\n[General]\r\nMine=1\r\nRememberMWS=0\r\nRememberMWP=1\r\n"
                        "MinimizeST=1\r\nRememberEWS=0\r\nRememberEWP=0\r\nDefaultDir=Notes\\\r\n"
                        "ActiveGroup=2\r\nMTop=20\r\nMLeft=10\r\nMHeight=700\r\nMWidth=1000\r\n"
                        "WindowState=1\r\n[Editor]\r\nEditorFontSize=14\r\nAutoSave=1\r\n"
                        "WordWrap=1\r\n"));
    readSettings();
    QVERIFY(RememberMWP && MinimizeST && AutoSave && !RememberMWS);
    QCOMPARE(EditorFontSize, 14);
}

// For a minimized window the last argument decides WindowState: the geometry says false both
// times, yet 1 is stored when the window was maximized before.
void TestSettings::minimizedWindowStoresWasMaximized() {
    TestFolder folder;
    writeSettings(0, {0, 0, 800, 600, false}, true, true);
    QCOMPARE(readProfileString(settingsFilePath(), "General", "WindowState", ""), QString("1"));
    writeSettings(0, {0, 0, 800, 600, false}, true, false);
    QCOMPARE(readProfileString(settingsFilePath(), "General", "WindowState", ""), QString("0"));
}

namespace {
// Stands in for an empty optional so that a geometry compares as a plain list; a stored -1 would
// look the same, so no row uses one.
constexpr int kNone = -1;

// left, top, width, height (kNone where nothing is remembered), maximized
QList<int> fields(const RememberedGeometry& g) {
    return {g.left.value_or(kNone), g.top.value_or(kNone), g.width.value_or(kNone),
            g.height.value_or(kNone), g.maximized ? 1 : 0};
}
} // namespace

// The size flag governs width, height and the maximized state; the position flag governs left and
// top alone.
void TestSettings::mainWindowGeometry_data() {
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<bool>("size");
    QTest::addColumn<bool>("position");
    QTest::addColumn<QList<int>>("expected");
    const QByteArray all = "MTop=20\r\nMLeft=10\r\nMHeight=700\r\nMWidth=1000\r\nWindowState=1\r\n";
    QTest::newRow("neither") << all << false << false << QList<int>{kNone, kNone, kNone, kNone, 0};
    QTest::newRow("size") << all << true << false << QList<int>{kNone, kNone, 1000, 700, 1};
    QTest::newRow("position") << all << false << true << QList<int>{10, 20, kNone, kNone, 0};
    QTest::newRow("both") << all << true << true << QList<int>{10, 20, 1000, 700, 1};
    // The window then keeps its own size and opens at the screen's corner.
    QTest::newRow("nothing stored")
        << QByteArray() << true << true << QList<int>{0, 0, kNone, kNone, 0};
    // Width and height are parsed separately: "tall" leaves the height empty while 0x20 still
    // gives a width of 32.
    QTest::newRow("unparsable size") << QByteArray("MHeight=tall\r\nMWidth=0x20\r\n") << true
                                     << false << QList<int>{kNone, kNone, 32, kNone, 0};
}

void TestSettings::mainWindowGeometry() {
    QFETCH(QByteArray, keys);
    QFETCH(bool, size);
    QFETCH(bool, position);
    QFETCH(QList<int>, expected);
    TestFolder folder;
    folder.write("Quillory.ini", "[General]\r\n" + keys);
    // Set directly, without readSettings, which would put both back to false because the file
    // holds no such keys.
    RememberMWS = size;
    RememberMWP = position;
    QCOMPARE(fields(readMainWindowGeometry()), expected);
}

void TestSettings::editorGeometry() {
    TestFolder folder;
    RememberEWS = true;
    RememberEWP = false;
    QCOMPARE(fields(readEditorGeometry()), (QList<int>{kNone, kNone, kNone, kNone, 0}));
    // With only the size remembered, the position 5, 6 is left out of the file.
    writeEditorGeometry({5, 6, 700, 500, true});
    QCOMPARE(folder.read("Quillory.ini"),
             QByteArray("[Editor]\r\nEHeight=500\r\nEWidth=700\r\nWindowState=1\r\n"));
    QCOMPARE(fields(readEditorGeometry()), (QList<int>{kNone, kNone, 700, 500, 1}));

    // The stored size is now ignored. No position is stored yet, and the editor leaves it empty
    // where the main window would get 0, 0.
    RememberEWP = true;
    RememberEWS = false;
    QCOMPARE(fields(readEditorGeometry()), (QList<int>{kNone, kNone, kNone, kNone, 0}));
    // Only the position is written this time, so the 1 by 1 size must not replace the stored width
    // of 700.
    writeEditorGeometry({5, 6, 1, 1, false});
    QCOMPARE(fields(readEditorGeometry()), (QList<int>{5, 6, kNone, kNone, 0}));
    QCOMPARE(readProfileString(settingsFilePath(), "Editor", "EWidth", ""), QString("700"));
}

void TestSettings::failedWriteNamesTheFile() {
    TestFolder folder;
    // A folder under the file's name makes the write fail.
    QDir().mkpath(folder.path("Quillory.ini"));
    try {
        writeSettings(0, {}, false, false);
        QFAIL("the settings were written into a folder");
    } catch (const Failure& failure) {
        QVERIFY2(failure.text().contains("Quillory.ini"), qPrintable(failure.text()));
    }
}

void TestSettings::plantedSettingsFile_data() {
    addPlantedKindRows();
}

// A settings file that is no plain file gives the defaults, even where a link leads to
// settings of its own, and a write fails naming it.
void TestSettings::plantedSettingsFile() {
    QFETCH(QString, kind);
    Outside outside;
    QFile linked(outside.dir.path() + "/Index.txt");
    QVERIFY(linked.open(QIODevice::WriteOnly));
    // If a planted link were followed, the font size would read 20 instead of the default 11.
    linked.write("[Editor]\r\nEditorFontSize=20\r\n");
    linked.close();
    TestFolder folder;
    // The settings path lies inside the test folder, so that folder has to exist before anything
    // is planted there.
    QVERIFY(plant(kind, settingsFilePath(), outside));
    const auto before = snapshot(outside.dir.path());
    readSettings();
    QCOMPARE(EditorFontSize, 11);
    try {
        writeSettings(0, {}, false, false);
        QFAIL("the settings were written");
    } catch (const Failure& failure) {
        QVERIFY2(failure.text().contains(settingsFilePath()), qPrintable(failure.text()));
    }
    // Neither the read nor the failed write may have changed anything outside the test folder.
    QCOMPARE(snapshot(outside.dir.path()), before);
}

// Geometry is handled as bare numbers here, so the tests need no display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
