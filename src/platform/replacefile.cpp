#include "platform/replacefile.h"

#include "platform/failure.h"
#include "platform/savecommit.h"

#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_LINUX
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const QString kCannotWrite = QStringLiteral("Cannot write file");

#ifdef Q_OS_LINUX
// Gives the file open at handle a second name beside target, such as "Index.txt.kX0f3a" (the
// form of a write's temporary files, never read as notes). Empty where that cannot be: a file
// system without links (FAT), or no /proc.
QByteArray linkBeside(int handle, const QByteArray& target) {
    const QByteArray source = "/proc/self/fd/" + QByteArray::number(handle);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray name = target + '.';
        for (int i = 0; i < 6; ++i)
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        const int linked =
            ::linkat(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
        if (linked == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// The same file with the same content as far as the stamp tells, but for the change time, which
// the exchange itself moves.
bool sameFile(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists && a.size == b.size && a.modified == b.modified &&
           a.device == b.device && a.fileNumber == b.fileNumber;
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
    if (sameFile(fileStamp(QFile::decodeName(name)), expected)) {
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
#endif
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
    if (exchanged(file, path, expected))
        return;
    // The file system cannot exchange files: one more look right before the rename.
    refuseIfMoved();
#endif
    commitSaveFile(file, path);
}
