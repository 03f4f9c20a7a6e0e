#include "platform/screenarea.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QScreen* screenHolding(const QRect& rect) {
    QScreen* holder = nullptr;
    qint64 largest = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(rect);
        const qint64 size = qint64(shared.width()) * shared.height();
        if (size > largest) {
            largest = size;
            holder = screen;
        }
    }
    return holder;
}

QRect windowArea(const QScreen* screen) {
    const QRect area = screen->availableGeometry();
    if (screen->devicePixelRatio() == 1.0)
        return area;
    // Qt rounds the area and each frame width to whole device-independent pixels, so at any
    // other scale a window fitted to the rounded area could overhang the real one by up to one
    // of them at its top and left edges and up to two at its bottom and right edges.
    return area.adjusted(1, 1, -2, -2);
}

QRect fittedInto(const QRect& rect, const QRect& area) {
    const QSize size = rect.size().boundedTo(area.size());
    const int left = std::max(area.left(), std::min(rect.left(), area.right() + 1 - size.width()));
    const int top = std::max(area.top(), std::min(rect.top(), area.bottom() + 1 - size.height()));
    return QRect(QPoint(left, top), size);
}
