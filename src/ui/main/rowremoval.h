#pragma once

#include "store/state.h"

// Removes the rows at the given positions (in any order) in one pass.
void removeRows(NArray& rows, QList<int> positions);

// Points search-result rows at their notes again after the notes at removedPositions were
// taken out of Notes: each position drops by the number of removed positions below it.
void repointResults(NArray& results, QList<int> removedPositions);
