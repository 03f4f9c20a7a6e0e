#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Runs one command. A Failure (or any other exception) that escapes it ends the command and is
// shown in the error box; nothing crosses the event loop. Returns whether the command ran to
// its end.
bool guarded(QWidget* parent, const std::function<void()>& command);

// The same where no one can read a box, as when the program is being ended by the system: the
// failure goes to standard error, one line.
bool guardedWithoutUser(const std::function<void()>& command);

// Runs work that may fail where no box can be shown, such as on a thread of its own: the text
// of the failure that escaped it, as the error box would show it, if one did.
std::optional<QString> failureOf(const std::function<void()>& command);
