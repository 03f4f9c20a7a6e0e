#pragma once

#include <QString>

// How a file got its second place.
enum class Duplicate {
    Linked, // a hard link: a second name for the same file, no byte copied
    Copied, // a copy of the bytes
};

// Puts the content of the plain file at source under the name target, replacing what target
// holds: as a hard link where the file system allows one, else as a copy written to
// partialCopyPath(target) and renamed over target, so that target never holds part of the
// content. Nothing is synced: many duplicates are made durable together afterwards, by
// syncFolder() of target's folder when all were linked and by syncFileSystem() when any was
// copied. Throws a Failure naming the file that could not be read or written.
Duplicate duplicateFile(const QString& source, const QString& target);

// Where a copy to target is written before it takes target's name: a kill in between leaves
// it there, under a name that no note has.
QString partialCopyPath(const QString& target);
