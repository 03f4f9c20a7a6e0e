/*
 * Lets only regular files through, judged by file type. Outside Windows, isPlainFile looks at the
 * path with lstat, while openPlainFile opens first and judges the handle, both through refusal();
 * on Windows QFileInfo answers instead.
 */
#include "platform/plainfile.h"

#include "platform/failure.h"

#include <cerrno>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const QString kLink = QStringLiteral("The file is a link to another place");

#ifndef Q_OS_WIN
// Why a file of this type is no plain file; empty for a plain file.
QString refusal(mode_t mode) {
    if (S_ISREG(mode))
        return {};
    if (S_ISLNK(mode))
        return kLink;
    if (S_ISDIR(mode))
        return systemReason(EISDIR);
    if (S_ISFIFO(mode))
        return QStringLiteral("The file is a pipe, not a plain file");
    if (S_ISSOCK(mode))
        return QStringLiteral("The file is a socket, not a plain file");
    return QStringLiteral("The file is a device, not a plain file");
}
#endif
} // namespace

bool isPlainFile(const QString& action, const QString& path) {
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    // Links are tested before exists(), which follows them: a link whose target is missing would
    // otherwise pass as nothing there.
    if (info.isSymLink() || info.isJunction())
        fail(action, path, kLink);
    if (!info.exists())
        return false;
    if (info.isDir())
        fail(action, path, systemReason(EISDIR));
    if (!info.isFile())
        fail(action, path, QStringLiteral("It is not a plain file"));
    return true;
#else
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        // Only ENOENT means absent; a path that leads through a plain file (ENOTDIR) fails.
        if (errno == ENOENT)
            return false;
        fail(action, path, systemReason(errno));
    }
    const QString reason = refusal(info.st_mode);
    if (!reason.isEmpty())
        fail(action, path, reason);
    return true;
#endif
}

#ifndef Q_OS_WIN
OpenedFile openPlainFile(const QString& action, const QString& path) {
    // O_NONBLOCK lets the open of a pipe without a writer return at once, and O_NOFOLLOW turns a
    // link at the end of the path into ELOOP.
    const int handle =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        fail(action, path, errno == ELOOP ? kLink : systemReason(errno));
    struct stat info;
    const QString reason =
        ::fstat(handle, &info) != 0 ? systemReason(errno) : refusal(info.st_mode);
    // The handle is closed before fail() leaves the function; the reason already holds the errno
    // text, which close() could change.
    if (!reason.isEmpty()) {
        ::close(handle);
        fail(action, path, reason);
    }
    return {handle, qint64(info.st_size)};
}
#endif
