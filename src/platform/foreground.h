#pragma once

class QWidget;

// SetForegroundWindow: the window comes to the front and takes the keyboard focus. A minimized
// window is brought out of that state first, in the state it had before (maximized or normal):
// raising it alone would leave it minimized, and the user with nothing to see.
void setForegroundWindow(QWidget* window);
