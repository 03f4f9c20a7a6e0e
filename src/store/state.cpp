/*
 * Holds the loaded lists, flags and file stamps as globals, with the few functions that keep them
 * consistent. Notes is the full list and ShownNotes is what display numbers count through, so
 * changeNotes updates both and NotePosition leads from one to the other.
 */
#include "store/state.h"

#include "platform/failure.h"
#include "platform/programfolder.h"
#include "store/paths.h"

NArray Notes;
NArray ShownNotes;
GArray Groups;
int ActiveGroup = 0;
int CurrentNumber = 0;
bool SearchActive = false;
bool ViewMode = false;
bool NewNoteSaved = false;
bool EditorOpen = false;
bool Modified = false;
bool PasteOnShow = false;
bool WasMaximized = false;
FileStamp NotesStamp;
FileStamp GroupsStamp;

void changeNotes(const std::function<void()>& change) {
    // Search rows carry positions into Notes and stay as they are here; a change that shifts rows
    // needs repointResults as well.
    if (SearchActive) {
        change();
        return;
    }
    ShownNotes = NArray();
    change();
    ShownNotes = Notes;
}

int NotePosition(int N) {
    return SearchActive ? ShownNotes.position(N - 1) : N - 1;
}

QString ActiveGroupName() {
    if (ActiveGroup < 0 || ActiveGroup >= Groups.size())
        throw Failure(QStringLiteral("No group is loaded: the list of groups in \"%1\" could not "
                                     "be read.")
                          .arg(nativePath(rootIndexPath())));
    return Groups[ActiveGroup];
}

void resetLoadedState() {
    Notes.clear();
    ShownNotes.clear();
    Groups.clear();
    ActiveGroup = CurrentNumber = 0;
    SearchActive = ViewMode = NewNoteSaved = EditorOpen = Modified = PasteOnShow = WasMaximized =
        false;
}
