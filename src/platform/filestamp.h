#pragma once

#include "platform/failure.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// What the file system tells of a file without reading it. Another program cannot change a
// file's content without changing its stamp, with one exception: where the file system's times
// are coarse (FAT and exFAT keep whole or two seconds, and no change time of their own), a
// change of the same size within the same tick, written in place, leaves the stamp as it was.
// While that can happen, a stamp keeps a digest of the content as well.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;  // nanoseconds; the status change time
    quint64 device = 0;
    quint64 fileNumber = 0;
    // The content's digest (see ContentDigest), kept while timesMayMissChanges.
    std::optional<quint64> digest;

    // The same stamp; the digest is not compared (isUnchanged compares it).
    bool operator==(const FileStamp& other) const;
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of what lies at a native path; a link is stamped itself, not its target.
FileStamp fileStamp(const QString& path);

// The stamp of the file open at handle (a C runtime handle): of the very file that is read
// through it, whatever another program has since put at its path.
FileStamp fileStampOf(int handle);

// Whether the file system that holds path keeps coarse times: a file just written there may
// change within the same tick without a change of its stamp.
bool hasCoarseTimes(const QString& path);

// Whether a change made to the file now might leave its stamp as it is: on a file system with
// coarse times, while the file's modification time is within the current tick (or later). A
// reader or writer of the file then keeps a digest of its bytes in the stamp.
bool timesMayMissChanges(const QString& path, const FileStamp& stamp);

// Whether the file at path is still the one the stamp was taken of: the same stamp, and where
// the stamp keeps a digest, the same content. Once the tick of the file's modification time
// has passed, the stamp alone tells every later change, and the digest is dropped.
bool isUnchanged(const QString& path, FileStamp& stamp);

// A write refused because the file is no longer the one its stamp was taken of: another program
// changed it since it was read, and its change stays.
class FileChanged : public Failure {
public:
    explicit FileChanged(const QString& path);
};
