/*
 * Restores a minimized window, then raises and activates it through Qt.
 */
#include "platform/foreground.h"

#include <QWidget>

void setForegroundWindow(QWidget* window) {
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}
