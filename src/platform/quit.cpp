#include "platform/quit.h"

#include <QCoreApplication>

namespace {
std::function<void()>& replacedQuit() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

void quitApplication() {
    // Not quit(): in Qt 6 it sends every window a close event first, and a close handler
    // (the main window's with MinimizeST, the editor's question) could refuse or save.
    if (replacedQuit())
        replacedQuit()();
    else
        QCoreApplication::exit(0);
}

void setQuitHandler(std::function<void()> handler) {
    replacedQuit() = std::move(handler);
}
