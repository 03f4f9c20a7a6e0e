#pragma once

#include "platform/filestamp.h"

#include <QString>

class QSaveFile;

// Throws FileChanged unless path is still the file expected was taken of (isUnchanged).
void refuseIfChanged(const QString& path, const FileStamp& expected);

// Puts the file that file has written (flushed and synced) in place of path, as long as path
// is still the file expected was taken of; otherwise leaves path alone, lets go of what was
// written and throws FileChanged. The check is one look at the stamp right before the
// replacement. Where the file system can exchange two files in one step (Linux), the written
// file changes places with the one at path, and what came out is looked at: a file that another
// program wrote after the check goes back in place. Elsewhere a write that lands between the
// look and the rename is lost, in a window of microseconds.
void replaceUnlessChanged(QSaveFile& file, const QString& path, const FileStamp& expected);
