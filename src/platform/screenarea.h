#pragma once

#include <QRect>

class QScreen;

// The screen whose available area holds the largest part of the rect, or nullptr when no screen
// holds any of it.
QScreen* screenHolding(const QRect& rect);
