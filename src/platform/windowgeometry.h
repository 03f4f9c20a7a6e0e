#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

// A window's outer geometry in screen pixels.
struct WindowGeometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
};

// A window's geometry as remembered from an earlier run. What was not remembered (it was not
// kept, or could not be read back) is empty: the window keeps what it has.
struct RememberedGeometry {
    std::optional<int> left;
    std::optional<int> top;
    std::optional<int> width;
    std::optional<int> height;
    bool maximized = false;
};

// Where a window opens, in outer pixels (frame included): its width and height, or without
// one the size its client area has now plus its frame; its top left corner, or without one
// centred over centreOver, or on the primary screen when that is empty or on no screen.
struct Placement {
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QPoint> topLeft;
    QRect centreOver;
};

// The placement of a remembered geometry; a position only when both its left and top are
// remembered.
Placement rememberedPlacement(const RememberedGeometry& remembered);

// Gives a window (once) the placement, cut to the available area of the screen that holds most
// of it and moved onto that area; a position on no screen is centred on the primary screen.
// Until a window is on screen its frame is unknown (X11 tells it only then), so the placement
// is applied again once the frame is known; from then on the window's normal geometry follows
// the user's moves and resizes.
void placeWindow(QWidget* window, const Placement& placement);

// A window's outer geometry and whether it is maximized: a maximized window on screen gives its
// maximized geometry; a hidden or minimized window, whose geometry then says nothing, gives its
// normal geometry as last placed or left by the user.
WindowGeometry outerGeometry(const QWidget* window);
