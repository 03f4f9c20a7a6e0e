#pragma once

#include "platform/filestamp.h"
#include "platform/heldlock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// Reads a whole file. Throws a Failure naming the file when it cannot be read, and when
// memory runs out one reading: Not enough memory to <action> "<path>". Where stamp is given it
// gets the stamp of the file read, taken through the handle that reads it (on Windows, whose
// open files cannot be replaced, by its path once it is open).
QByteArray readWholeFile(const QString& path,
                         const QString& action = QStringLiteral("read the file"),
                         FileStamp* stamp = nullptr);

// Reads a file piece by piece, each piece at most pieceSize bytes, so that a large file is
// never held whole. Failures and the stamp as readWholeFile.
void readFileInPieces(const QString& path, qsizetype pieceSize,
                      const std::function<void(QByteArrayView piece)>& onPiece,
                      FileStamp* stamp = nullptr);

// Replaces a file's content so that a crash, a kill or a full disk leaves either the old
// content or the new one: the bytes go to a temporary file beside the target, are flushed and
// synced, and the temporary file is renamed over the target; then the folder is synced so the
// rename survives a power cut. Throws a Failure naming the file when any step fails; the old
// content is then untouched. A target that is a folder or read-only is refused.
void writeFileSafely(const QString& path, const QByteArray& bytes);

// Hands the next piece of a file's content to the file being written.
using PutBytes = std::function<void(QByteArrayView piece)>;
// writeFileSafely for content that is made piece by piece: produce passes the pieces to put
// in order, and they go to the file as they come, so that a large file is never held whole.
// Should produce throw, the old content stays and the exception goes on.
void writeFileSafely(const QString& path, const std::function<void(const PutBytes& put)>& produce);

// writeFileSafely for a file that another program may change at any time (a sync engine): the
// file must still be the one expected was taken of (isUnchanged) before the write, and again
// right before the replacement (see replaceUnlessChanged). Otherwise throws FileChanged and
// leaves the other program's file as it is.
void writeFileSafely(const QString& path, const QByteArray& bytes, const FileStamp& expected);
void writeFileSafely(const QString& path, const std::function<void(const PutBytes& put)>& produce,
                     const FileStamp& expected);

// writeFileSafely, and the new file is locked (see HeldLock) before it takes the target's place,
// so that no other program ever finds it unlocked while the lock lives. The lock is not held
// where the file system cannot lock.
HeldLock writeFileLocked(const QString& path,
                         const std::function<void(const PutBytes& put)>& produce);

// writeFileSafely, over the file expected was taken of when it is given, and the stamp of the
// file written: taken through its handle, so that a file another program puts at path right
// after is never stamped as this one.
FileStamp writeFileGivingStamp(const QString& path,
                               const std::function<void(const PutBytes& put)>& produce,
                               const FileStamp* expected);

// writeFileSafely for many files that are made durable together by one syncFileSystem
// afterwards: a crash or a kill still leaves the old content or the new, but until the sync a
// power cut may leave either, or an empty file. Windows, which has no such sync for an
// ordinary user, syncs each file at once.
void writeFileSyncedLater(const QString& path, const QByteArray& bytes);

// Makes everything written to the file system that holds path durable. Throws a Failure
// naming path when it cannot.
void syncFileSystem(const QString& path);

// Makes the names in a folder durable (files created, linked, renamed or removed there), not
// the content of its files. Throws a Failure naming the folder when it cannot.
void syncFolder(const QString& folder);
