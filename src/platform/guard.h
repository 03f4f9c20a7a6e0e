#pragma once

#include <functional>

class QWidget;

// Runs one command. A Failure (or any other exception) that escapes it ends the command and is
// shown in the error box; nothing crosses the event loop. Returns whether the command ran to
// its end.
bool guarded(QWidget* parent, const std::function<void()>& command);

// The same where no one can read a box, as when the program is being ended by the system: the
// failure goes to standard error, one line.
bool guardedWithoutUser(const std::function<void()>& command);
