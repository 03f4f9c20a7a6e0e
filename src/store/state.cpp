#include "store/state.h"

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

int NotePosition(int N) { return SearchActive ? ShownNotes[N - 1][2].toInt() : N - 1; }
