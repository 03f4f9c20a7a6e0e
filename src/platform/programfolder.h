#pragma once

#include <QString>

// The folder that holds the running executable, ending in "\". Paths of the program are built
// from it by plain concatenation with "\" and turned into native paths by nativePath().
QString programFolder();

// Makes programFolder() answer with the given folder instead of the executable's one.
// Tests use it to give every case its own program folder.
void setProgramFolder(const QString& folder);

// The native form of a "\"-separated path: outside Windows every "\" becomes "/".
QString nativePath(const QString& path);
