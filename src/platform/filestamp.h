#pragma once

#include <QString>
#include <QtGlobal>

// What the file system tells of a file without reading it. Another program cannot change a
// file's content without changing its stamp: a write moves its modification and change times,
// a replacement gives it another file number.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;  // nanoseconds; the status change time
    quint64 device = 0;
    quint64 fileNumber = 0;

    bool operator==(const FileStamp& other) const;
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of what lies at a native path; a link is stamped itself, not its target.
FileStamp fileStamp(const QString& path);
