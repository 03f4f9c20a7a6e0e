#pragma once

#include "store/state.h"

#include <QStringView>

// Index files are UTF-8 without a byte-order mark, one entry per line, every line ended by
// CR LF; an empty list is an empty file. Reading also takes a UTF-8 or UTF-16 mark and lines
// ended by LF or a lone CR.

// Splits a line at the first separator: [0] the text before it, [1] the text after it. A line
// without the separator gives an empty [0] and the whole line as [1].
QStringList SplitLine(QStringView line, QChar separator);

// The group names of the root index. Throws a Failure when it cannot be read.
GArray ReadGroupsIndex();
void WriteGroupsIndex(const GArray& groups);

// The note rows of a group's index; empty when the group has no index yet.
NArray ReadNotesIndex(const QString& group);
// Rewrites a group's index from fields [0] and [1] of every row.
void WriteNotesIndex(const QString& group, const NArray& rows);

// The id for a row appended to the rows: "1" for none, else the last row's id plus one.
// Throws a Failure when the last row's id is not a number; the error names the index of the
// group the rows come from, when one is given.
QString NextNoteId(const NArray& rows, const QString& group = QString());
