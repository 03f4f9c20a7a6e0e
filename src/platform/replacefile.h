#pragma once

#include "platform/filestamp.h"

#include <QString>

class QSaveFile;

// Throws FileChanged unless path is still the file expected was taken of (isUnchanged).
void refuseIfChanged(const QString& path, const FileStamp& expected);

// Puts the file that file has written (flushed and synced) in place of path, as long as path
// is still the file expected was taken of; otherwise leaves path alone, lets go of what was
// written and throws FileChanged. The check is one look at the stamp right before the
// replacement, and then, on Linux, a look at what the replacement left:
// - where the file system can exchange two files in one step, the written file changes places
//   with the one at path, and a file that another program wrote after the check goes back in
//   place. A rename that drops the flag and replaces the file (some FUSE file systems) is told
//   by what it left: the write is this program's own, and the file system's files are replaced
//   as below from then on;
// - elsewhere (exFAT, FAT, FUSE file systems without the exchange), the old file is renamed
//   aside, locked, and compared with what was read; a write that landed meanwhile goes back in
//   place. The written file then takes the free name only if it is still free, in one step where
//   the file system can (RENAME_NOREPLACE), else after a look, which leaves microseconds in
//   which a file that another program creates at path is replaced. A replacement cut short
//   between the two renames is settled by settledPath.
// Where neither can be (Windows, or no /proc), a write that lands between the look and the
// rename is lost, in a window of microseconds.
void replaceUnlessChanged(QSaveFile& file, const QString& path, const FileStamp& expected);

// The file to read for path. Where nothing stands at path, a replacement may have set the file
// aside (see replaceUnlessChanged): one that runs now, which holds that file locked, gives the
// file set aside to read in its place; one cut short (a kill, a power cut between its two
// renames) has it put back at path, as though it had never begun. Windows reads and settles
// such files too, as a program on another system that shares the folder leaves them.
QString settledPath(const QString& path);
