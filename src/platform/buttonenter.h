#pragma once

// In the desktop toolkit the program follows, a push button that has the focus takes Enter
// (and keypad Enter) in every window, whether or not the window has a default button. A Qt
// push button takes Enter only as a dialog's default or auto-default button, and an
// auto-default button in a dialog without a default stays the dialog's default once it has
// had the focus, so that Enter anywhere in the dialog presses it. This installs, once for the
// application, a filter that presses the focused push button on Enter, whatever its default
// settings; every window with push buttons calls it, and keeps auto-default off where it
// names no default button.
void letFocusedButtonsTakeEnter();
