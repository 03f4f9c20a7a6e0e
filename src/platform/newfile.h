#pragma once

#include <QByteArray>
#include <QString>

// Puts a new file with the given bytes at path (native), which must be free: the bytes go to
// newFilePartPath(path) first and are renamed to path when whole, never over a file there, so
// that a kill leaves either the whole file or the part under a name of its own. Nothing is
// synced: many new files are made durable together by one syncFileSystem afterwards, where a
// crash-safe write of each would sync every one. Windows, which has no such sync for an
// ordinary user, syncs each file. Throws a Failure naming the file; then nothing is left.
void writeNewFile(const QString& path, const QByteArray& bytes);

// Where writeNewFile writes before the file takes its name.
QString newFilePartPath(const QString& path);
