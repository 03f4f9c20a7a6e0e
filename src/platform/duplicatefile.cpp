#include "platform/duplicatefile.h"

#include "platform/failure.h"
#include "platform/plainfile.h"
#include "platform/safefile.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
const QString kCannotWrite = QStringLiteral("Cannot write file");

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
    // Windows syncs each file as it is written.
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
