#pragma once

#include "store/state.h"

// Note ids are the decimal text of positive integers, unique within their group.

// The largest number among the ids of rows; ids that are not numbers count as none.
quint64 largestNoteId(const NArray& rows);

// The id for a row appended to the rows of a group whose largest id is largest: "1" for none,
// else the last row's id plus one, as long as no row lists that id and no file of that name
// lies in the group's folder. Otherwise, as in a hand-sorted index or beside a file another
// program left, the smallest number above largest whose file does not exist, so that a new
// note never lands on a listed note or an existing file. An empty group name looks at no
// folder. Throws a Failure naming the group's index when the last row's id is not a number or
// no 64-bit number follows it.
QString NextNoteId(const NArray& rows, const QString& group, quint64 largest);
QString NextNoteId(const NArray& rows, const QString& group = QString());
