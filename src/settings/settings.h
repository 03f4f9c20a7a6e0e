#pragma once

#include <QString>

#include <optional>

// The options, read once at start-up and stored by writeSettings().
extern bool RememberMWS;    // restore the main window's size and maximized state
extern bool RememberMWP;    // restore the main window's position
extern bool MinimizeST;     // closing the main window hides it in the tray
extern bool RememberEWS;    // restore the editor's size and maximized state
extern bool RememberEWP;    // restore the editor's position
extern QString DefaultDir;  // prefix of the notes folder
extern int EditorFontSize;  // editor body font size in points
extern bool AutoSave;       // the editor saves a non-empty note when it closes
extern bool WordWrap;       // the editor's body wraps long lines

// A window's outer geometry in screen pixels.
struct WindowGeometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
};

// "Quillory.ini" in the program folder, as a native path.
QString settingsFilePath();

// Reads the options and ActiveGroup from the settings file; missing or unparsable values give
// their defaults.
void readSettings();

// A window's geometry as the settings file remembers it. What it does not remember (its option
// is off, or the key is missing or does not parse) is empty: the window keeps what it has.
struct RememberedGeometry {
    std::optional<int> left;
    std::optional<int> top;
    std::optional<int> width;
    std::optional<int> height;
    bool maximized = false;
};

// The main window's remembered geometry: size and state when RememberMWS, position when
// RememberMWP (a missing MTop or MLeft reads as 0).
RememberedGeometry readMainWindowGeometry();

// Writes the options, ActiveGroup and the main window's geometry, one key at a time. A
// minimized window stores WasMaximized as its state. Throws a Failure naming the file.
void writeSettings(const WindowGeometry& mainWindow, bool minimized);

// The editor's remembered geometry: position when RememberEWP, size and state when
// RememberEWS.
RememberedGeometry readEditorGeometry();

// Writes the editor's position when RememberEWP and its size and state when RememberEWS.
// Throws a Failure naming the file.
void writeEditorGeometry(const WindowGeometry& editor);
