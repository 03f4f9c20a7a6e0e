#pragma once

#include "store/state.h"

// Removes the rows at the given positions (in any order) in one pass.
void removeRows(NArray& rows, QList<int> positions);

// Points search-result rows at their notes again after the notes at removedPositions were
// taken out of Notes: each position drops by the number of removed positions below it.
void repointResults(NArray& results, QList<int> removedPositions);

// Of the notes at the given positions in notes, those whose id no row of rows lists: their
// body files can go. A file that another row still names stays.
QList<int> unlistedIn(const NArray& rows, const QList<int>& positions, const NArray& notes = Notes);
