#pragma once

#include "store/savenote.h"
#include "store/undohistory.h"

// The undo of a Save that rewrote a listed note: the text and the title before it come back as a
// new save, which keeps the text it replaces as a version in turn, so that the undo can itself
// be undone (its inverse saves the text that was saved). Only while the note is as the save left
// it: the same id and title listed, the same text in its body. A change made since by another
// program or another computer is never overwritten: the earlier text then comes back as a note
// of its own in the group, titled as the note was, and so it does when the note was deleted
// since; the user is told.
Reversal saveReversal(const ReplacedText& save);
