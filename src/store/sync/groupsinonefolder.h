#pragma once

#include <QString>

// A file system that ignores letter case keeps "Work" and "work" in one folder; one that does
// not keeps two. Two computers that added such groups while apart, or a hand-edited root
// index, can list both; then one group's commands would reach the other's notes.

// Whether the folders of the two groups are one folder on this file system.
bool isSameFolder(const QString& group, const QString& other);

// Moves the notes of the folder named from into the group into, each with a new id there and
// its body copied, listed in into's index; from's index and the moved bodies go afterwards, and
// from's folder goes once empty. Rows of from without a body are passed over. Throws FileChanged
// or a Failure as the writes do; into's index then lists either none of the notes or all.
void joinGroupFolder(const QString& from, const QString& into);
