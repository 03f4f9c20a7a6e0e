#include "platform/screenarea.h"

#include <QGuiApplication>
#include <QScreen>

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
