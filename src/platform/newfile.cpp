/*
 * Takes a file through write, flush, sync, close and rename in that order, and removes the part on
 * failures after the open, whereas a failed open leaves whatever holds the part's name.
 */
#include "platform/newfile.h"

#include "platform/failure.h"
#include "platform/movefile.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

QString newFilePartPath(const QString& path) {
    return path + QStringLiteral(".new");
}

void writeNewFile(const QString& path, const QByteArray& bytes, NewFileSync sync) {
    const QString part = newFilePartPath(path);
    QFile file(part);
    // NewOnly: a file, or a link, left at the part's name is never written through.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(QStringLiteral("Cannot write file"), path, file.errorString());
    // A short write counts as a failure, and flush() hands Qt's buffer to the system, without
    // which the sync below would miss bytes.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
#ifdef Q_OS_WIN
    Q_UNUSED(sync); // every file is synced here
    const bool synced = written && ::_commit(file.handle()) == 0;
#else
    const bool synced = written && (sync == NewFileSync::Later || ::fsync(file.handle()) == 0);
#endif
    // Taken before close(), which clears the error text.
    const QString reason = file.errorString();
    file.close();
    if (!synced || file.error() != QFileDevice::NoError) {
        QFile::remove(part);
        fail(QStringLiteral("Cannot write file"), path, reason);
    }
    try {
        moveFileWithoutReplacing(part, path);
    } catch (const Failure&) {
        QFile::remove(part);
        throw;
    }
}
