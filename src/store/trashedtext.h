#pragma once

#include "store/trash.h"

#include <QString>

// The start of a trashed body's text, at most maxBytes of its file read, lines separated by
// "\n": a look at a note that may be large. Throws a Failure naming the file when it cannot be
// read.
QString trashedTextStart(const TrashEntry& entry, qint64 maxBytes);

// The first line of that text with its edges trimmed, cut to a title's length: the title of a
// note whose record was lost.
QString titleFromText(const QString& text);
