#include "platform/movefile.h"

#include "platform/failure.h"

#include <cerrno>

#ifdef Q_OS_WIN
#include "platform/systempath.h"
#include "platform/windowserror.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <QFile>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
#ifndef Q_OS_WIN
// 0 once from has the name to, else the reason. Where the file system cannot refuse to replace
// in the rename itself (some FUSE and network file systems), a link and an unlink do the same
// in two steps, and where it has no links either, a look comes right before a plain rename.
int renameUnlessTaken(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link(from.constData(), to.constData()) == 0)
        return ::unlink(from.constData()) == 0 ? 0 : errno;
    if (errno == EEXIST)
        return EEXIST;
    struct stat status;
    if (::lstat(to.constData(), &status) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}
#endif
} // namespace

void moveFileWithoutReplacing(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    // Without MOVEFILE_COPY_ALLOWED the move stays on its volume, and without
    // MOVEFILE_REPLACE_EXISTING it never replaces.
    if (!::MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(), MOVEFILE_WRITE_THROUGH))
        fail(QStringLiteral("Cannot move file"), from, windowsReason(::GetLastError()));
#else
    const int error = renameUnlessTaken(QFile::encodeName(from), QFile::encodeName(to));
    if (error != 0)
        fail(QStringLiteral("Cannot move file"), from, systemReason(error));
#endif
}

bool linkFileWithoutReplacing(const QString& source, const QString& target, QString* reason) {
#ifdef Q_OS_WIN
    if (::CreateHardLinkW(systemPath(target).c_str(), systemPath(source).c_str(), nullptr))
        return true;
    if (reason)
        *reason = windowsReason(::GetLastError());
#else
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (reason)
        *reason = systemReason(errno);
#endif
    return false;
}
