#pragma once

#include <functional>

// Ends the program's event loop, and with it every modal run inside it, without closing a
// window first: the exit commands end the program past the windows' close handling. Tests
// replace the ending with setQuitHandler so that they can see it happen and go on.
void quitApplication();
void setQuitHandler(std::function<void()> handler);
