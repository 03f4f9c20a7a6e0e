#pragma once

#include "platform/filestamp.h"
#include "platform/safefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// Reading and writing the files that another program may change, each together with the stamp
// that tells later whether it did (isUnchanged): the stamp of the file as it was read or
// written, with a digest of its bytes where the stamp alone could miss a change. A read reads
// settledPath(path): where a replacement has set the file aside, that file.

// readFileInPieces; gives the stamp the file had when the read began.
FileStamp readInPiecesStamped(const QString& path, qsizetype pieceSize,
                              const std::function<void(QByteArrayView piece)>& onPiece);

// readWholeFile, and the stamp in stamp.
QByteArray readWholeFileStamped(const QString& path, FileStamp& stamp, const QString& action);

// writeFileSafely, over the file expected was taken of when it is given; gives the stamp of the
// file written.
FileStamp writeFileStamped(const QString& path,
                           const std::function<void(const PutBytes& put)>& produce,
                           const FileStamp* expected);
