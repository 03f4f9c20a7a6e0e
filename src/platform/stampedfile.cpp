#include "platform/stampedfile.h"

#include "platform/contentdigest.h"
#include "platform/replacefile.h"

#include <optional>

FileStamp readInPiecesStamped(const QString& file, qsizetype pieceSize,
                              const std::function<void(QByteArrayView piece)>& onPiece) {
    const QString path = settledPath(file);
    FileStamp stamp;
    if (!hasCoarseTimes(path)) {
        readFileInPieces(path, pieceSize, onPiece, &stamp);
        return stamp;
    }
    // Whether the digest is kept is told by the stamp of the file read, known once it is open.
    ContentDigest digest;
    readFileInPieces(
        path, pieceSize,
        [&](QByteArrayView piece) {
            digest.add(piece);
            onPiece(piece);
        },
        &stamp);
    if (timesMayMissChanges(path, stamp))
        stamp.digest = digest.value();
    return stamp;
}

QByteArray readWholeFileStamped(const QString& file, FileStamp& stamp, const QString& action) {
    const QString path = settledPath(file);
    QByteArray bytes = readWholeFile(path, action, &stamp);
    if (timesMayMissChanges(path, stamp)) {
        ContentDigest digest;
        digest.add(bytes);
        stamp.digest = digest.value();
    }
    return bytes;
}

FileStamp writeFileStamped(const QString& path,
                           const std::function<void(const PutBytes& put)>& produce,
                           const FileStamp* expected) {
    // A file just written has the time of now: where the times are coarse, a change within the
    // same tick would not show in its stamp.
    std::optional<ContentDigest> digest;
    if (hasCoarseTimes(path))
        digest.emplace();
    const auto produceDigested = [&](const PutBytes& put) {
        if (!digest) {
            produce(put);
            return;
        }
        produce([&](QByteArrayView piece) {
            digest->add(piece);
            put(piece);
        });
    };
    FileStamp stamp = writeFileGivingStamp(path, produceDigested, expected);
    if (digest)
        stamp.digest = digest->value();
    return stamp;
}
