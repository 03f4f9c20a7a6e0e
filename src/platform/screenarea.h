#pragma once

#include <QRect>

class QScreen;

// The screen whose available area holds the largest part of the rect, or nullptr when no screen
// holds any of it.
QScreen* screenHolding(const QRect& rect);

// The part of the screen's available area that a window's outer geometry may take, in Qt's
// device-independent pixels.
QRect windowArea(const QScreen* screen);

// The rect made no larger than the area and moved into it.
QRect fittedInto(const QRect& rect, const QRect& area);
