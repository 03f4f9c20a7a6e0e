#pragma once

#include "platform/filestamp.h"

#include "store/notetable.h"

#include <QList>
#include <QStringList>

#include <functional>

// An ordered list of strings: the group names.
using GArray = QStringList;

// The loaded state, shared by the windows. The lists share their data when assigned, so
// ShownNotes = Notes makes one list under two names until either is changed.
extern NArray Notes;      // every note row of the active group, in group-index order
extern NArray ShownNotes; // the rows the note list shows: Notes, or search-result rows
extern GArray Groups;     // group names in root-index order
extern int ActiveGroup;   // position in Groups of the active group
extern int CurrentNumber; // display number of the note being viewed, deleted or moved
extern bool SearchActive; // ShownNotes holds search-result rows
extern bool ViewMode;     // the editor on screen was opened on an existing note
extern bool NewNoteSaved; // the new note of the open editor has been saved once
extern bool EditorOpen;   // an editor window has been shown and not yet destroyed
extern bool Modified;     // the editor's title or body changed since the last save
extern bool PasteOnShow;  // the next editor shown pastes the clipboard's text
extern bool WasMaximized; // the main window was maximized when last normal or maximized

// The stamps of the files Notes and Groups were last read from or written to, so that a list
// older than its file is never written over it.
extern FileStamp NotesStamp;  // the active group's index
extern FileStamp GroupsStamp; // the root index

// Changes Notes in place through change, which must not throw. While no search runs,
// ShownNotes shares Notes' rows, and changing Notes would first copy every row for ShownNotes
// to keep, though the list shows Notes; so ShownNotes lets go of them and takes them up again
// once changed. Elsewhere Notes and ShownNotes are read through at() and other const calls,
// which never copy.
void changeNotes(const std::function<void()>& change);

// The position in Notes of the note that display number N (1 = bottom row of the list)
// designates.
int NotePosition(int N);

// Groups[ActiveGroup], a copy: a command that reloads Groups would leave a reference dangling.
// Throws a Failure when no group is loaded at that position (the root index could not be
// read), so that no path is ever formed from a missing name.
QString ActiveGroupName();

// Empties the loaded state and clears its flags, as at start-up.
void resetLoadedState();
