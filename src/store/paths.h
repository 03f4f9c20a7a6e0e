#pragma once

#include <QString>

// Paths of the notes store, "\"-separated and formed by plain concatenation; nativePath()
// turns them into file system paths. Group names and note ids become parts of a path only when
// they are safe (one portable folder name that is not a link elsewhere; decimal digits);
// otherwise these throw a Failure, so nothing outside the notes folder is ever touched.

// Makes the notes folder follow prefix, the DefaultDir of the settings; until then it is
// "Notes\\".
void setNotesPrefix(const QString& prefix);

// The notes folder: the program folder followed by the prefix, or the prefix itself when it is
// an absolute path.
QString notesFolder();
QString rootIndexPath();
QString groupFolderPath(const QString& group);
QString groupIndexPath(const QString& group);
QString noteBodyPath(const QString& group, const QString& id);
