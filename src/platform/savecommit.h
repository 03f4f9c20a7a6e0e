#pragma once

#include <QString>

class QSaveFile;

// Puts what file has written (flushed and synced) in place of path, or throws a Failure naming
// path and the reason, leaving path as it was. On Windows another program may hold path open for
// a moment (a virus scanner, the search indexer, a sync client): the replacement is tried again
// for about two seconds before it fails, and the rename itself is written through to the disk.
void commitSaveFile(QSaveFile& file, const QString& path);
