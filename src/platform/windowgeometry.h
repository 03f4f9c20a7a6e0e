#pragma once

#include "settings/settings.h"

class QWidget;

// A window's outer geometry (frame included) and whether it is maximized.
WindowGeometry outerGeometry(const QWidget* window);

// Gives a window the outer size of the geometry (or its position, or both). A window that is
// not on screen yet has no frame, so the size is applied again once it is shown.
void applyOuterSize(QWidget* window, int width, int height);

// Moves a window's outer top left corner to the point, or centres the window on the primary
// screen when the point would put its title bar on no screen.
void moveOnScreen(QWidget* window, int left, int top);

// Centres a window on the primary screen.
void centreOnScreen(QWidget* window);
