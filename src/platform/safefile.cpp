#include "platform/safefile.h"

#include "platform/failure.h"
#include "platform/heldlock.h"
#include "platform/holduntilidle.h"
#include "platform/plainfile.h"
#include "platform/replacefile.h"
#include "platform/savecommit.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <cerrno>

#ifdef Q_OS_WIN
#include "platform/sharedread.h"

#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
const QString kCannotWrite = QStringLiteral("Cannot write file");

// Both calls return 0 on success and set errno otherwise, so a caller can build its reason from
// errno on either platform.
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
    // Read access is enough for a sync, and a folder cannot be opened for writing.
    const int handle = ::open(QFile::encodeName(opened).constData(), O_RDONLY);
    if (handle < 0)
        fail(kCannotWrite, path, systemReason(errno));
    const int synced = sync(handle);
    // Kept before the close, which may overwrite errno.
    const int error = errno;
    ::close(handle);
    if (synced != 0)
        fail(kCannotWrite, path, systemReason(error));
}
#endif

// Makes a rename inside the folder durable. Windows has no folder handle to sync.
void syncFolderOf(const QString& path) {
#ifndef Q_OS_WIN
    // For /a/b.txt this syncs /a, the folder whose entry the rename changed, while a failure still
    // names the file.
    syncOpened(QFileInfo(path).absolutePath(), ::fsync, path);
#else
    Q_UNUSED(path);
#endif
}

const QString kCannotOpen = QStringLiteral("Cannot open file");
const QString kCannotRead = QStringLiteral("Cannot read file");

// The stamp of the file being read, where stamp asks for it: taken through the handle that
// reads it, so that it is the stamp of those bytes.
void stampOpened(FileStamp* stamp, int handle) {
    if (stamp)
        *stamp = fileStampOf(handle);
}

QByteArray readBytes(const QString& path, FileStamp* stamp) {
    const QString& cannotOpen = kCannotOpen;
    const QString& cannotRead = kCannotRead;
    if (!isPlainFile(cannotOpen, path))
        fail(cannotOpen, path, systemReason(ENOENT));
#ifdef Q_OS_WIN
    QFile file;
    if (const QString reason = openSharedForReading(file, path); !reason.isEmpty())
        fail(cannotOpen, path, reason);
    stampOpened(stamp, file.handle());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(cannotRead, path, file.errorString());
    return bytes;
#else
    const OpenedFile file = openPlainFile(cannotOpen, path);
    const auto closeHandle = qScopeGuard([&file] { ::close(file.handle); });
    stampOpened(stamp, file.handle);
    // One byte more than the file holds, so that the read that finds its end needs no room of
    // its own; a file that grows meanwhile is read to its new end.
    QByteArray bytes(qsizetype(file.size) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size())
            bytes.resize(2 * size);
        const ssize_t got = ::read(file.handle, bytes.data() + size, size_t(bytes.size() - size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(cannotRead, path, systemReason(errno));
        if (got == 0)
            break;
        size += got;
    }
    bytes.truncate(size);
    return bytes;
#endif
}
} // namespace

QByteArray readWholeFile(const QString& path, const QString& action, FileStamp* stamp) {
    return memoryGuarded(action, path, [&] { return readBytes(path, stamp); });
}

void readFileInPieces(const QString& path, qsizetype pieceSize,
                      const std::function<void(QByteArrayView piece)>& onPiece, FileStamp* stamp) {
    if (!isPlainFile(kCannotOpen, path))
        fail(kCannotOpen, path, systemReason(ENOENT));
#ifdef Q_OS_WIN
    QFile file;
    if (const QString reason = openSharedForReading(file, path); !reason.isEmpty())
        fail(kCannotOpen, path, reason);
    stampOpened(stamp, file.handle());
    for (;;) {
        const QByteArray piece = file.read(pieceSize);
        if (file.error() != QFileDevice::NoError)
            fail(kCannotRead, path, file.errorString());
        if (piece.isEmpty())
            break;
        onPiece(piece);
    }
#else
    const OpenedFile file = openPlainFile(kCannotOpen, path);
    const auto closeHandle = qScopeGuard([&file] { ::close(file.handle); });
    stampOpened(stamp, file.handle);
    QByteArray buffer(pieceSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(file.handle, buffer.data(), size_t(pieceSize));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(kCannotRead, path, systemReason(errno));
        if (got == 0)
            break;
        onPiece(QByteArrayView(buffer.constData(), got));
    }
#endif
}

namespace {
// What a write hands back besides the file: the lock on it and its stamp, where asked for.
struct Kept {
    HeldLock* lock = nullptr;
    FileStamp* stamp = nullptr;
};

void writeFile(const QString& path, const std::function<void(const PutBytes& put)>& produce,
               bool sync, const FileStamp* expected = nullptr, Kept kept = {}) {
    if (expected)
        refuseIfChanged(path, *expected);
    if (isPlainFile(kCannotWrite, path) && !QFileInfo(path).isWritable())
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
    // QSaveFile writes through a link it finds when it opens: one put in place of the target
    // since the check above must not take the new content elsewhere.
    isPlainFile(kCannotWrite, path);
    holdUntilIdle(path);
    if (kept.lock)
        *kept.lock = HeldLock::onHandle(file.handle());
#ifndef Q_OS_WIN
    // The stamp of the file written, not of whatever another program puts at path right after.
    const int written = kept.stamp ? ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0) : -1;
    const auto closeWritten = qScopeGuard([written] {
        if (written >= 0)
            ::close(written);
    });
#endif
    if (expected)
        replaceUnlessChanged(file, path, *expected);
    else
        commitSaveFile(file, path);
    if (sync)
        syncFolderOf(path);
    if (kept.stamp) {
#ifdef Q_OS_WIN
        *kept.stamp = fileStamp(path);
#else
        *kept.stamp = written >= 0 ? fileStampOf(written) : fileStamp(path);
#endif
    }
}

void writeFile(const QString& path, const QByteArray& bytes, bool sync,
               const FileStamp* expected = nullptr) {
    // The lambda selects the overload above, with all the bytes as a single piece.
    writeFile(
        path, [&](const PutBytes& put) { put(bytes); }, sync, expected);
}
} // namespace

void writeFileSafely(const QString& path, const QByteArray& bytes) {
    writeFile(path, bytes, true);
}

void writeFileSafely(const QString& path, const std::function<void(const PutBytes& put)>& produce) {
    writeFile(path, produce, true);
}

void writeFileSafely(const QString& path, const QByteArray& bytes, const FileStamp& expected) {
    writeFile(path, bytes, true, &expected);
}

void writeFileSafely(const QString& path, const std::function<void(const PutBytes& put)>& produce,
                     const FileStamp& expected) {
    writeFile(path, produce, true, &expected);
}

HeldLock writeFileLocked(const QString& path,
                         const std::function<void(const PutBytes& put)>& produce) {
    HeldLock lock;
    writeFile(path, produce, true, nullptr, {&lock, nullptr});
    // Where the written handle cannot be locked (Windows' save file keeps its own), the file is
    // locked by its name once in place: a look from another program in between finds it free.
    if (!lock.isHeld()) {
        std::optional<HeldLock> byName = HeldLock::tryAt(path);
        if (byName)
            lock = std::move(*byName);
    }
    return lock;
}

FileStamp writeFileGivingStamp(const QString& path,
                               const std::function<void(const PutBytes& put)>& produce,
                               const FileStamp* expected) {
    FileStamp stamp;
    writeFile(path, produce, true, expected, {nullptr, &stamp});
    return stamp;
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
    // syncfs accepts a descriptor of anything on the file system, so path itself is opened, be it
    // a file or a folder.
    syncOpened(path, ::syncfs, path);
#endif
}

void syncFolder(const QString& folder) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
#else
    syncOpened(folder, ::fsync, folder);
#endif
}
