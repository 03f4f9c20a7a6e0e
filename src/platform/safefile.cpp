#include "platform/safefile.h"

#include "platform/failure.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
const QString kCannotWrite = QStringLiteral("Cannot write file");

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

int syncHandle(int handle) {
#ifdef Q_OS_WIN
    return _commit(handle);
#else
    return ::fsync(handle);
#endif
}

#ifndef Q_OS_WIN
// Opens what lies at opened (a folder or a file), syncs it with sync and closes it; a failure
// is reported for path.
void syncOpened(const QString& opened, int (*sync)(int), const QString& path) {
    const int handle = ::open(QFile::encodeName(opened).constData(), O_RDONLY);
    if (handle < 0)
        fail(kCannotWrite, path, systemReason(errno));
    const int synced = sync(handle);
    const int error = errno;
    ::close(handle);
    if (synced != 0)
        fail(kCannotWrite, path, systemReason(error));
}
#endif

// Makes a rename inside the folder durable. Windows has no folder handle to sync.
void syncFolderOf(const QString& path) {
#ifndef Q_OS_WIN
    syncOpened(QFileInfo(path).absolutePath(), ::fsync, path);
#else
    Q_UNUSED(path);
#endif
}
} // namespace

QByteArray readWholeFile(const QString& path) {
    const QString cannotOpen = QStringLiteral("Cannot open file");
    if (QFileInfo(path).isDir())
        fail(cannotOpen, path, systemReason(EISDIR));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(cannotOpen, path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read file"), path, file.errorString());
    return bytes;
}

namespace {
void writeFile(const QString& path, const std::function<void(const PutBytes& put)>& produce,
               bool sync) {
    const QFileInfo target(path);
    if (target.isDir())
        fail(kCannotWrite, path, systemReason(EISDIR));
    if (target.exists() && !target.isWritable())
        fail(kCannotWrite, path, QStringLiteral("The file is read-only"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(kCannotWrite, path, file.errorString());
    auto abandon = [&](const QString& reason) {
        file.cancelWriting();
        fail(kCannotWrite, path, reason);
    };
    produce([&](QByteArrayView piece) {
        if (file.write(piece.data(), piece.size()) != piece.size())
            abandon(file.errorString());
    });
    if (!file.flush())
        abandon(file.errorString());
    if (sync && syncHandle(file.handle()) != 0)
        abandon(systemReason(errno));
    if (!file.commit())
        fail(kCannotWrite, path, file.errorString());
    if (sync)
        syncFolderOf(path);
}

void writeFile(const QString& path, const QByteArray& bytes, bool sync) {
    writeFile(
        path, [&](const PutBytes& put) { put(bytes); }, sync);
}
} // namespace

void writeFileSafely(const QString& path, const QByteArray& bytes) {
    writeFile(path, bytes, true);
}

void writeFileSafely(const QString& path, const std::function<void(const PutBytes& put)>& produce) {
    writeFile(path, produce, true);
}

void writeFileSyncedLater(const QString& path, const QByteArray& bytes) {
#ifdef Q_OS_WIN
    writeFile(path, bytes, true);
#else
    writeFile(path, bytes, false);
#endif
}

void syncFileSystem(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
#else
    syncOpened(path, ::syncfs, path);
#endif
}
