#include "platform/duplicatefile.h"

#include "platform/failure.h"
#include "platform/plainfile.h"
#include "platform/safefile.h"

#include <QFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include "platform/systempath.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
const QString kCannotWrite = QStringLiteral("Cannot write file");

#ifdef Q_OS_WIN
bool mayBeDeleted(const QString& path) {
    HANDLE handle = ::CreateFileW(systemPath(path).c_str(), DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(handle);
    return true;
}
#endif

#ifndef Q_OS_WIN
// Writes bytes to a new file at path, or one cut to nothing, without following a link there.
void writeUnsynced(const QString& path, const QByteArray& bytes) {
    const int handle = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (handle < 0)
        fail(kCannotWrite, path, systemReason(errno));
    qsizetype written = 0;
    int error = 0;
    while (written < bytes.size() && error == 0) {
        const ssize_t put =
            ::write(handle, bytes.constData() + written, size_t(bytes.size() - written));
        if (put >= 0)
            written += put;
        else if (errno != EINTR)
            error = errno;
    }
    if (::close(handle) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(QFile::encodeName(path).constData());
        fail(kCannotWrite, path, systemReason(error));
    }
}

Duplicate copyOver(const QString& source, const QString& target) {
    const QByteArray bytes = readWholeFile(source, QStringLiteral("copy the file"));
    const QString partial = partialCopyPath(target);
    writeUnsynced(partial, bytes);
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) !=
        0) {
        const int error = errno;
        ::unlink(QFile::encodeName(partial).constData());
        fail(kCannotWrite, target, systemReason(error));
    }
    return Duplicate::Copied;
}
#endif
} // namespace

QString partialCopyPath(const QString& target) {
    return target + QStringLiteral(".copying");
}

Duplicate duplicateFile(const QString& source, const QString& target) {
#ifdef Q_OS_WIN
    if (!isPlainFile(QStringLiteral("Cannot open file"), source))
        fail(QStringLiteral("Cannot open file"), source, systemReason(ENOENT));
    // No link on FAT and exFAT sticks, nor over an existing target: the bytes are copied,
    // synced as each file is written. Nor to a file another program holds without letting it be
    // deleted: no name of it could be removed while it holds it, the link neither, should the
    // move of its note not go through.
    if (mayBeDeleted(source) &&
        ::CreateHardLinkW(systemPath(target).c_str(), systemPath(source).c_str(), nullptr))
        return Duplicate::Linked;
    writeFileSyncedLater(target, readWholeFile(source, QStringLiteral("copy the file")));
    return Duplicate::Copied;
#else
    // A link to a link, a pipe or a device would be no note body.
    if (!isPlainFile(QStringLiteral("Cannot open file"), source))
        fail(QStringLiteral("Cannot open file"), source, systemReason(ENOENT));
    // Where there is no link (FAT and exFAT sticks, a file another program made immutable, a
    // group folder on another file system), the bytes are copied.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return Duplicate::Linked;
    return copyOver(source, target);
#endif
}
