#pragma once

#include <QString>

// The program's own files (indexes, note bodies, the settings file) are plain files, and only
// plain files are read or written as them: a symbolic link would let a write land outside the
// notes folder, a FIFO makes a read wait for a writer that never comes, and a device such as
// /dev/zero never ends.

// Whether a plain file stands at path: false when nothing does. Anything else there (a link,
// or a junction, whatever it points to, a folder, a pipe, a device, a socket) is refused with a
// Failure "<action> "<path>": <reason>". A link is never followed.
bool isPlainFile(const QString& action, const QString& path);

#ifndef Q_OS_WIN
struct OpenedFile {
    int handle = -1;
    qint64 size = 0; // when it was opened
};

// Opens the plain file at path for reading; the caller closes the handle. The open neither
// follows a link nor waits, and the opened file is checked again, so that a pipe or a link put
// in its place after isPlainFile is refused all the same. Failures as isPlainFile.
OpenedFile openPlainFile(const QString& action, const QString& path);
#endif
