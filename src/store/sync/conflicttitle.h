#pragma once

#include <QDateTime>
#include <QString>

// The title of a note that holds another version of a note's text (changed on another
// computer, or by another program, while this one changed it too): the note's title followed
// by when that version was written, as given, such as "milk (conflict 2026-12-16 12:12)".
// The same inputs always give the same title, so two computers merging the same versions
// name them alike.
QString conflictTitle(const QString& title, const QDateTime& when);
