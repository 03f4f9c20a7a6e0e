#include "platform/quit.h"

#include <QCoreApplication>

namespace {
std::function<void()>& replacedQuit() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

void quitApplication() {
    if (replacedQuit())
        replacedQuit()();
    else
        QCoreApplication::quit();
}

void setQuitHandler(std::function<void()> handler) { replacedQuit() = std::move(handler); }
