#pragma once

class QMenu;

// Makes a menu of checkable entries draw the check mark of the checked entry only: the
// widget styles draw an empty check box before every other entry, which reads as a list of
// options rather than one choice among many. The entries stay checkable, so a screen reader
// still hears which one is checked.
void showOnlyCheckedMarks(QMenu* menu);
