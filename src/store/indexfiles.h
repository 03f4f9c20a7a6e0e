#pragma once

#include "platform/failure.h"
#include "platform/filestamp.h"
#include "store/state.h"

#include <QStringView>

#include <functional>

// Index files are UTF-8 without a byte-order mark, one entry per line, every line ended by
// CR LF; an empty list is an empty file. Reading also takes a UTF-8 or UTF-16 mark and lines
// ended by LF or a lone CR.

// Splits a line at the first separator: [0] the text before it, [1] the text after it. A line
// without the separator gives an empty [0] and the whole line as [1].
QStringList SplitLine(QStringView line, QChar separator);

// Another program may change an index while its list is loaded. A reader hands out the stamp
// the file had when it was read; a writer given the stamp of the list's source refuses with
// FileChanged when the file is no longer that one (see writeFileSafely), so that a list older
// than the file never replaces it. Writers give the stamp of the file they wrote.

// The group names of the root index. Throws a Failure when it cannot be read.
GArray ReadGroupsIndex(FileStamp* stamp = nullptr);
FileStamp WriteGroupsIndex(const GArray& groups, const FileStamp* expected = nullptr);

// The note rows of a group's index; empty when the group has no index yet.
NArray ReadNotesIndex(const QString& group, FileStamp* stamp = nullptr);
// Calls onRow with every row of a group's index as ReadNotesIndex reads it, keeping none: for a
// look at a few rows of what may be a large index. Nothing when the group has no index yet.
void ForEachNoteRow(const QString& group,
                    const std::function<void(const QString& id, const QString& title)>& onRow);
// Rewrites a group's index from fields [0] and [1] of every row.
FileStamp WriteNotesIndex(const QString& group, const NArray& rows,
                          const FileStamp* expected = nullptr);

// ReadGroupsIndex and ReadNotesIndex for the index file at a native path: another version of
// an index, such as a sync engine's conflict copy of it.
GArray readGroupNames(const QString& file, FileStamp* stamp = nullptr);
NArray readNoteRows(const QString& file, FileStamp* stamp = nullptr);
