#pragma once

#include <QByteArray>
#include <QString>

// Puts a new file with the given bytes at path (native), which must be free: the bytes go to
// newFilePartPath(path) first and are renamed to path when whole, never over a file there, so
// that a kill leaves either the whole file or the part under a name of its own. Nothing is
// synced: many new files are made durable together by one syncFileSystem afterwards, where a
// crash-safe write of each would sync every one. Windows, which has no such sync for an
// ordinary user, syncs each file. Synced, each file is synced before its rename (a few files
// cost less so, with one syncFolder afterwards, than a sync of the whole file system that
// other programs keep busy). Throws a Failure naming the file; then nothing is left.
enum class NewFileSync { Later, Now };
void writeNewFile(const QString& path, const QByteArray& bytes,
                  NewFileSync sync = NewFileSync::Later);

// Where writeNewFile writes before the file takes its name.
QString newFilePartPath(const QString& path);
