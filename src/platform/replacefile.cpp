#include "platform/replacefile.h"

#include "platform/failure.h"
#include "platform/savecommit.h"

#include "platform/heldlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include "platform/systempath.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#ifdef Q_OS_LINUX
#include "platform/contentdigest.h"

#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const QString kCannotWrite = QStringLiteral("Cannot write file");

// What a file is set aside as while it is replaced on a file system that cannot exchange two
// files: "Index.txt.aside-kX0f3a" (never read as notes, nor as a sync engine's copy).
const QByteArray kAsideInfix = ".aside-";

#ifdef Q_OS_LINUX

QByteArray randomLetters() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray letters;
    for (int i = 0; i < 6; ++i)
        letters += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return letters;
}

// The devices whose rename was seen to take RENAME_EXCHANGE for a plain rename (a FUSE file
// system that drops the flags): their files are replaced through a file set aside, and their
// RENAME_NOREPLACE is not trusted either.
struct DevicesIgnoringFlags {
    std::mutex mutex;
    QSet<quint64> devices;
};

DevicesIgnoringFlags& devicesIgnoringFlags() {
    static DevicesIgnoringFlags seen;
    return seen;
}

bool ignoresRenameFlags(quint64 device) {
    DevicesIgnoringFlags& seen = devicesIgnoringFlags();
    const std::lock_guard<std::mutex> lock(seen.mutex);
    return seen.devices.contains(device);
}

void rememberIgnoredFlags(quint64 device) {
    DevicesIgnoringFlags& seen = devicesIgnoringFlags();
    const std::lock_guard<std::mutex> lock(seen.mutex);
    seen.devices.insert(device);
}

// Renames from to to unless something stands at to: in one step where the file system can,
// else after a look, which leaves microseconds in between. Gives 0 or the error.
int renameUnlessTaken(const QByteArray& from, const QByteArray& to, bool trustFlags) {
    if (trustFlags) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) ==
            0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
    }
    struct stat taken {};
    if (::lstat(to.constData(), &taken) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// Gives the file open at handle a second name beside target, such as "Index.txt.kX0f3a" (the
// form of a write's temporary files, never read as notes). Empty where that cannot be: a file
// system without links (FAT), or no /proc.
QByteArray linkBeside(int handle, const QByteArray& target) {
    const QByteArray source = "/proc/self/fd/" + QByteArray::number(handle);
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray name = target + '.' + randomLetters();
        const int linked =
            ::linkat(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
        if (linked == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// The name the file open at handle has in its folder; empty where it has none (a temporary
// file that was never named) or /proc cannot tell.
QByteArray nameOf(int handle) {
    char name[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(handle);
    const ssize_t size = ::readlink(link.constData(), name, sizeof name);
    if (size <= 0 || size == ssize_t(sizeof name))
        return {};
    QByteArray found(name, size);
    struct stat opened {};
    struct stat named {};
    if (::fstat(handle, &opened) != 0 || ::lstat(found.constData(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return {};
    return found;
}

// The same file with the same content as far as the stamp tells, but for the change time, which
// the exchange or the rename itself moves.
bool sameFile(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists && a.size == b.size && a.modified == b.modified &&
           a.device == b.device && a.fileNumber == b.fileNumber;
}

// Whether the file at path, renamed from where expected was taken, is still that file, its
// content compared too where the stamp keeps a digest.
bool stillTheFileOf(const QByteArray& path, const FileStamp& expected) {
    const QString name = QFile::decodeName(path);
    if (!sameFile(fileStamp(name), expected))
        return false;
    try {
        return !expected.digest || digestOfFile(name) == *expected.digest;
    } catch (const Failure&) {
        return false;
    }
}

bool isFileOf(int handle, const QByteArray& name) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(handle, &opened) == 0 && ::lstat(name.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The written file takes path's place in one step: exchanged with the file there, or, where
// none was expected, put there only if still none is. False where the file system cannot.
bool exchanged(QSaveFile& file, const QString& path, const FileStamp& expected) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray name = linkBeside(file.handle(), target);
    if (name.isEmpty())
        return false;
    const unsigned flags = expected.exists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, target.constData(), flags) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
            return false;
        file.cancelWriting();
        // EEXIST: a file came where none was; ENOENT: the file went.
        if (error == EEXIST || error == ENOENT)
            throw FileChanged(path);
        fail(kCannotWrite, path, systemReason(error));
    }
    // The written file stands at path under a name of its own: the save file lets go of it.
    file.cancelWriting();
    if (!expected.exists)
        return true;
    const FileStamp outcome = fileStamp(QFile::decodeName(name));
    if (!outcome.exists) {
        // No exchange: the rename dropped the flag and put the written file in place of the
        // old one, as a plain rename does. It is this program's own write, in place; the files
        // of this file system are replaced through a file set aside from now on.
        rememberIgnoredFlags(expected.device);
        return true;
    }
    if (sameFile(outcome, expected)) {
        ::unlink(name.constData());
        return true;
    }
    // Another program's write landed after the check: it goes back in place. Only our own file
    // is removed; should a third write have come in between, it stays under the other name.
    ::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
    if (isFileOf(file.handle(), name))
        ::unlink(name.constData());
    throw FileChanged(path);
}

// Where two files cannot be exchanged: the old file is renamed aside, what was set aside is
// compared with the file that was read, and the written file takes the free name, only if it
// is still free. A write that lands before the old file goes aside is found in it and goes
// back; a file another program puts at the name meanwhile stays. False where the written file
// has no name to rename.
bool replacedThroughAside(QSaveFile& file, const QString& path, const FileStamp& expected) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray written = nameOf(file.handle());
    if (written.isEmpty())
        return false;
    const bool trustFlags = !ignoresRenameFlags(expected.device);
    const auto refuse = [&] {
        file.cancelWriting();
        throw FileChanged(path);
    };
    // Locked until it is gone, so that no other program takes the file set aside for one that
    // a replacement cut short left; a lock held already is another program's replacement.
    const std::optional<HeldLock> lock = HeldLock::tryAt(path);
    if (!lock)
        refuse();
    QByteArray aside;
    int error = EEXIST;
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        aside = target + kAsideInfix + randomLetters();
        error = renameUnlessTaken(target, aside, trustFlags);
    }
    if (error == ENOENT)
        refuse();
    if (error != 0) {
        file.cancelWriting();
        fail(kCannotWrite, path, systemReason(error));
    }
    const auto putBack = [&] { renameUnlessTaken(aside, target, trustFlags); };
    if (!stillTheFileOf(aside, expected)) {
        putBack();
        refuse();
    }
    error = renameUnlessTaken(written, target, trustFlags);
    if (error == EEXIST) {
        // Another program's file took the free name: it stays, as a file that replaced the one
        // read would.
        ::unlink(aside.constData());
        refuse();
    }
    if (error != 0) {
        putBack();
        file.cancelWriting();
        fail(kCannotWrite, path, systemReason(error));
    }
    // The written file stands at path: the save file lets go of its name.
    file.cancelWriting();
    ::unlink(aside.constData());
    return true;
}
#endif

// Puts a file set aside back at path unless something stands there now. True when path holds
// a file afterwards.
bool putAsideBack(const QString& aside, const QString& path) {
#ifdef Q_OS_WIN
    return ::MoveFileExW(systemPath(aside).c_str(), systemPath(path).c_str(),
                         MOVEFILE_WRITE_THROUGH) ||
           ::GetLastError() == ERROR_ALREADY_EXISTS;
#elif defined(Q_OS_LINUX)
    const int error = renameUnlessTaken(QFile::encodeName(aside), QFile::encodeName(path),
                                        !ignoresRenameFlags(fileStamp(aside).device));
    return error == 0 || error == EEXIST;
#else
    return QFile::rename(aside, path) || QFile::exists(path);
#endif
}
} // namespace

void refuseIfChanged(const QString& path, const FileStamp& expected) {
    FileStamp stamp = expected;
    if (!isUnchanged(path, stamp))
        throw FileChanged(path);
}

void replaceUnlessChanged(QSaveFile& file, const QString& path, const FileStamp& expected) {
    const auto refuseIfMoved = [&] {
        if (fileStamp(path) != expected) {
            file.cancelWriting();
            throw FileChanged(path);
        }
    };
    refuseIfMoved();
#ifdef Q_OS_LINUX
    if (!(expected.exists && ignoresRenameFlags(expected.device)) &&
        exchanged(file, path, expected))
        return;
    if (expected.exists && replacedThroughAside(file, path, expected))
        return;
    // Nothing to set aside, or no name to rename: one more look right before the rename.
    refuseIfMoved();
#endif
    commitSaveFile(file, path);
}

QString settledPath(const QString& path) {
    if (fileStamp(path).exists)
        return path;
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QString::fromLatin1(kAsideInfix);
    const QFileInfoList asides =
        QDir(info.absolutePath())
            .entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System,
                           QDir::Time);
    for (const QFileInfo& aside : asides) {
        QString asidePath = QDir::toNativeSeparators(aside.absoluteFilePath());
        const std::optional<HeldLock> lock = HeldLock::tryAt(asidePath);
        if (!lock)
            return asidePath;
        // Cut short between its two renames (here, or by a program on another system that
        // shares the folder): the file goes back, as though the replacement had never begun.
        if (putAsideBack(asidePath, path))
            return path;
    }
    return path;
}
