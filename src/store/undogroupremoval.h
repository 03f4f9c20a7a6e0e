#pragma once

#include "store/groupcommands.h"
#include "store/undohistory.h"

// The undo of a group removal: the group is listed again at its former place in the root index
// with its folder, and its notes come back from the trash under their ids, in their order, with
// their bodies; its other files (conflict copies) come back under their names. Where a group of
// that folder is listed again by then (made since, or on another computer), the notes join it,
// under new ids where theirs are taken, and the user is told; so is each entry emptied since.
// Its inverse removes the group again, but only while it is as the undo left it.
Reversal groupRemovalReversal(const RemovedGroup& removed);
