#pragma once

#include "platform/uppercase.h"
#include "store/notetable.h"

#include <QList>

// The positions of the notes whose title holds the needle, in order: the search box's scan over
// every title on each keystroke. While the rows lie in order in the notes' text, as they do
// after a read, the titles are scanned as that one text, not one call a title.
QList<int> titlesContaining(const NArray& notes, const UpperCasedNeedle& needle);
