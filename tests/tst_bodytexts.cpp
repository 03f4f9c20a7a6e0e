// The bodies as the text search keeps them: against a plain scan of the files after every kind
// of change, with the cache file written, kept and read again at a restart; cache files that
// must not be trusted; a cache that cannot be written; a body too large to search.
#include "bodyscan.h"
#include "randomtexts.h"
#include "store/bodytexts.h"
#include "store/notetable.h"
#include "store/textcachefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {
// Runs change on the file at path and puts its modification time back, as a program that keeps
// file times does: only the other parts of the stamp tell the change.
template <class Change> void keepingModificationTime(const QString& path, Change change) {
#ifdef Q_OS_WIN
    const QDateTime before = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    change();
    QFile file(path);
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        file.setFileTime(before, QFileDevice::FileModificationTime);
#else
    struct stat before;
    ::stat(QFile::encodeName(path).constData(), &before);
    change();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
#endif
}
void finishWork(BodyTexts& texts, const NArray& notes) {
    for (int slice = 0; slice < 100 && texts.hasWork(true); ++slice) {
        const std::vector<quint64> numbers = noteNumbers(notes);
        texts.work(&numbers, kNeverStopped);
    }
    QVERIFY(!texts.hasWork(true));
}

NArray notesOf(const QList<int>& ids) {
    NArray notes;
    for (const int id : ids)
        notes.append(QString::number(id), QStringLiteral("title"));
    return notes;
}

// A group folder, its cache file beside it, and random changes of its bodies.
class Group {
public:
    Group() : m_texts(20270102) {
        QDir().mkpath(folder());
        for (int id = 1; id <= 40; ++id) {
            m_ids.append(id);
            if (id % 7 != 0)
                write(id, m_texts.body());
        }
    }
    QString folder() const { return m_dir.path() + QStringLiteral("/Notes/Default"); }
    QString cacheFile() const { return m_dir.path() + QStringLiteral("/cache/group"); }
    QString body(int id) const { return folder() + QLatin1Char('/') + QString::number(id); }
    NArray notes() const { return notesOf(m_ids); }
    RandomTexts& texts() { return m_texts; }
    void write(int id, const QByteArray& bytes) {
        clear(body(id));
        writeFile(body(id), bytes);
    }
    // Whatever stands at a body's path goes.
    static void clear(const QString& path) {
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        QFile::remove(path);
    }

    // One change of one body, of a kind picked at random; what it was, for a failure's message.
    QString change() {
        const int id = m_ids[m_texts.below(int(m_ids.size()))];
        const QString path = body(id);
        switch (m_texts.below(8)) {
        case 0: // written anew
            write(id, m_texts.body());
            return QStringLiteral("rewrote %1").arg(id);
        case 1: { // the same size, other bytes, and the old modification time put back
            QFile file(path);
            if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink() ||
                !file.open(QIODevice::ReadWrite) || file.size() == 0)
                return QStringLiteral("nothing to overwrite in %1").arg(id);
            keepingModificationTime(path, [&file] {
                file.write(QByteArray(int(file.size()), 'S'));
                file.close();
            });
            return QStringLiteral("overwrote %1 keeping its time").arg(id);
        }
        case 2: { // replaced by a rename, as a sync engine does
            const QString temporary = path + QStringLiteral(".tmp");
            writeFile(temporary, m_texts.body());
            clear(path);
            QFile::rename(temporary, path);
            return QStringLiteral("replaced %1").arg(id);
        }
        case 3:
            clear(path);
            return QStringLiteral("deleted %1").arg(id);
        case 4:
            clear(path);
            QDir().mkpath(path);
            return QStringLiteral("made %1 a folder").arg(id);
        case 5:
            clear(path);
            QFile::link(body(m_ids.first()), path);
            return QStringLiteral("made %1 a link").arg(id);
        case 6: {
            const int added = m_ids.last() + 1 + m_texts.below(3);
            m_ids.append(added);
            write(added, m_texts.body());
            return QStringLiteral("added %1").arg(added);
        }
        default:
            m_ids.removeAll(id);
            return QStringLiteral("dropped note %1").arg(id);
        }
    }

private:
    QTemporaryDir m_dir;
    RandomTexts m_texts;
    QList<int> m_ids;
};

// A cache file of the group, written whole.
QByteArray wholeCacheFile(Group& group) {
    {
        BodyTexts texts(group.folder(), group.cacheFile());
        finishWork(texts, group.notes());
    }
    QFile file(group.cacheFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestBodyTexts : public QObject {
    Q_OBJECT

private slots:
    void agreeWithScanAfterEveryChange();
    void untrustedCacheFileIsNotRead_data();
    void untrustedCacheFileIsNotRead();
    void bodiesChangedWhileNotRunningAreReadAgain();
    void unwritableCacheLeavesSearchExact();
    void tooLargeBodyIsSkipped();
    void largeBodyGivesWayToStop();
};

// Each round changes a few bodies, then searches at once, after the work between searches,
// or after a restart that reads the cache file written before; now and then the changes are
// left to age, so that their stamps alone prove them.
void TestBodyTexts::agreeWithScanAfterEveryChange() {
    Group group;
    auto texts = std::make_unique<BodyTexts>(group.folder(), group.cacheFile());
    QStringList changes;
    for (int round = 0; round < 60; ++round) {
        for (int count = 1 + group.texts().below(3); count > 0; --count)
            changes.append(group.change());
        if (group.texts().below(4) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        switch (group.texts().below(3)) {
        case 0:
            break;
        case 1:
            finishWork(*texts, group.notes());
            changes.append(QStringLiteral("worked"));
            break;
        default:
            texts = std::make_unique<BodyTexts>(group.folder(), group.cacheFile());
            changes.append(QStringLiteral("restarted"));
            break;
        }
        for (int needles = 0; needles < 4; ++needles) {
            const QString needle = group.texts().needle();
            QCOMPARE(kept(*texts, group.notes(), needle),
                     scanned(group.folder(), group.notes(), needle));
        }
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(changes.join(QStringLiteral(", "))));
    }
    QVERIFY(QFileInfo::exists(group.cacheFile()));
}

void TestBodyTexts::untrustedCacheFileIsNotRead_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("a byte of a text changed") << "text byte";
    QTest::newRow("another folder's") << "foreign";
    QTest::newRow("another version's") << "version";
    QTest::newRow("empty") << "empty";
    QTest::newRow("a folder") << "folder";
}

// A cache file that is not whole, not this version's or not this folder's is never read, and
// the next work between searches writes it afresh.
void TestBodyTexts::untrustedCacheFileIsNotRead() {
    QFETCH(QString, damage);
    Group group;
    group.write(3, kMark + "findme");
    // Older than a stamp can be trusted at, also where no folder watch proves it (Windows).
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    QByteArray bytes = wholeCacheFile(group);
    QVERIFY(bytes.size() > 100);
    QVERIFY(textcache::Reader::open(group.cacheFile(), group.folder().toUtf8()));
    // The text as kept holds FINDME: changed in the file, it would be found no more.
    const qsizetype text = bytes.indexOf("FINDME");
    QVERIFY(text > 0);
    if (damage == "truncated") {
        bytes.chop(9);
    } else if (damage == "text byte") {
        bytes[text] = 'X';
    } else if (damage == "version") {
        bytes[12] = char(bytes[12] + 1);
    } else if (damage == "empty") {
        bytes.clear();
    }
    QFile::remove(group.cacheFile());
    if (damage == "folder") {
        QDir().mkpath(group.cacheFile());
    } else {
        writeFile(group.cacheFile(), bytes);
    }
    const QString folder =
        damage == "foreign" ? group.folder() + QStringLiteral("/../Default") : group.folder();
    QVERIFY(!textcache::Reader::open(group.cacheFile(), folder.toUtf8()));
    BodyTexts texts(folder, group.cacheFile());
    QCOMPARE(kept(texts, group.notes(), "FINDME"), QStringList{"3"});
    if (damage != "folder") {
        finishWork(texts, group.notes());
        QVERIFY(textcache::Reader::open(group.cacheFile(), folder.toUtf8()));
    }
}

// Bodies changed while no search ran (by another program, or on another computer) are told by
// their stamps, even one of the same size whose modification time was put back.
void TestBodyTexts::bodiesChangedWhileNotRunningAreReadAgain() {
    Group group;
    group.write(1, kMark + "alpha");
    group.write(2, kMark + "bravo");
    group.write(8, kMark + "delta");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    wholeCacheFile(group);
    const QString path = group.body(2);
    keepingModificationTime(path, [&group] { group.write(2, kMark + "alpha"); });
    QFile::remove(group.body(8));
    group.write(41, kMark + "alphabet");
    NArray notes = group.notes();
    notes.append(QStringLiteral("41"), QStringLiteral("new"));
    BodyTexts texts(group.folder(), group.cacheFile());
    QCOMPARE(kept(texts, notes, "ALPHA"), (QStringList{"41", "2", "1"}));
    QCOMPARE(kept(texts, notes, "DELTA"), QStringList());
}

void TestBodyTexts::unwritableCacheLeavesSearchExact() {
    Group group;
    group.write(5, kMark + "needle");
    // A file where the cache's folder must go.
    writeFile(QFileInfo(group.cacheFile()).path(), "in the way");
    BodyTexts texts(group.folder(), group.cacheFile());
    QCOMPARE(kept(texts, group.notes(), "NEEDLE"), QStringList{"5"});
    finishWork(texts, group.notes());
    group.write(6, kMark + "needle too");
    QCOMPARE(kept(texts, group.notes(), "NEEDLE"), (QStringList{"6", "5"}));
    QVERIFY(QFileInfo(QFileInfo(group.cacheFile()).path()).isFile());
}

// Larger than the editor can hold: skipped, and said so, without a byte of it read.
void TestBodyTexts::tooLargeBodyIsSkipped() {
    Group group;
    QFile huge(group.body(4));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(kLargestSearchedBody + 1));
    huge.close();
    BodyTexts texts(group.folder(), group.cacheFile());
    texts.catchUp();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(texts.holds(u"4", BodyNeedle("A"), kNeverStopped), BodyTexts::Holds::TooLarge);
    finishWork(texts, group.notes());
    QCOMPARE(texts.holds(u"4", BodyNeedle("A"), kNeverStopped), BodyTexts::Holds::TooLarge);
    QVERIFY2(clock.elapsed() < 5000, "the huge body was read");
}

// A body too large to keep is read at each search, and a stop ends that read at once.
void TestBodyTexts::largeBodyGivesWayToStop() {
    Group group;
    QFile large(group.body(4));
    QVERIFY(large.open(QIODevice::WriteOnly));
    large.write(kMark);
    QVERIFY(large.resize(qint64(1) << 30));
    large.close();
    BodyTexts texts(group.folder(), group.cacheFile());
    texts.catchUp();
    int asked = 0;
    const auto stopAfterTwo = [&asked] { return ++asked > 2; };
    QCOMPARE(texts.holds(u"4", BodyNeedle("A"), stopAfterTwo), BodyTexts::Holds::No);
    QVERIFY2(asked <= 4, qPrintable(QString::number(asked)));
}

QTEST_GUILESS_MAIN(TestBodyTexts)
#include "tst_bodytexts.moc"
