#pragma once

#include <functional>

class QObject;
class QUrl;

// ShellExecuteW "open" for a web address: the user's browser opens it. When no browser can be
// started for it, failed runs in the event loop (never after context is gone), so that the user
// learns the address and can open it by hand.
void openWebAddress(const QUrl& address, QObject* context, const std::function<void()>& failed);
