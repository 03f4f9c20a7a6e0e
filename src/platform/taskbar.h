#pragma once

class QWidget;

// A dialog of the program is owned by the window it serves, as a Windows dialog is owned by its
// owner window: it has no taskbar button of its own. Qt tells an X11 window manager the owner,
// the widget's parent, in WM_TRANSIENT_FOR, and most taskbars follow it; this also asks for no
// taskbar button outright (_NET_WM_STATE_SKIP_TASKBAR), for the taskbars that do not. It asks
// before each showing, since a window manager forgets the state once a window is hidden.
// Elsewhere than on X11 the owner alone does it, and this does nothing.
void keepOffTaskbar(QWidget* ownedDialog);
