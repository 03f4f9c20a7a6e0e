#pragma once

#include <QString>

// Replacing a file frees its old blocks, and on a disk that is told of every freed block that
// takes about as long as writing the file: 15 to 25 ms for a 39 MB index. Holding the old file
// open across the replacement lets that happen once the command is done, while the program
// waits for the user.

// Keeps the plain file now at path open until the event loop is next idle, or until the next
// call, whichever comes first, so that its blocks are freed then, not when it is replaced. Does
// nothing where there is no such file, and nothing on Windows, where an open file cannot be
// replaced.
void holdUntilIdle(const QString& path);
