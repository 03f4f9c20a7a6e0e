#pragma once

#include "platform/windowgeometry.h"

#include <QString>

// The options, read once at start-up and stored by writeSettings().
extern bool RememberMWS;   // restore the main window's size and maximized state
extern bool RememberMWP;   // restore the main window's position
extern bool MinimizeST;    // closing the main window hides it in the tray
extern bool RememberEWS;   // restore the editor's size and maximized state
extern bool RememberEWP;   // restore the editor's position
extern QString DefaultDir; // prefix of the notes folder
extern int EditorFontSize; // editor body font size in points
extern bool AutoSave;      // the editor saves a non-empty note when it closes
extern bool WordWrap;      // the editor's body wraps long lines

// "Quillory.ini" in the program folder, as a native path.
QString settingsFilePath();

// "Quillory.draft" beside the settings file, as a native path: where the editor keeps what is
// typed and not saved yet.
QString noteDraftPath();

// Gives every option its default value, as a start without a settings file has it.
void resetOptions();

// Reads the options from the settings file and gives the ActiveGroup it remembers; missing or
// unparsable values give their defaults.
int readSettings();

// The main window's remembered geometry: size and state when RememberMWS, position when
// RememberMWP (a missing MTop or MLeft reads as 0).
RememberedGeometry readMainWindowGeometry();

// Writes the options, activeGroup and the main window's geometry, one key at a time. A
// minimized window stores wasMaximized as its state. Throws a Failure naming the file.
void writeSettings(int activeGroup, const WindowGeometry& mainWindow, bool minimized,
                   bool wasMaximized);

// The editor's remembered geometry: position when RememberEWP, size and state when
// RememberEWS.
RememberedGeometry readEditorGeometry();

// Writes the editor's position when RememberEWP and its size and state when RememberEWS.
// Throws a Failure naming the file.
void writeEditorGeometry(const WindowGeometry& editor);
