#include "platform/windowgeometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// Applies an outer size once the window has been shown and its frame is known.
class OuterSizeOnShow : public QObject {
public:
    OuterSizeOnShow(QWidget* window, QSize outer) : QObject(window), m_outer(outer) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            const QSize frame = window->frameGeometry().size() - window->size();
            if (!frame.isEmpty() && !window->isMaximized())
                window->resize(m_outer - frame);
            deleteLater();
        }
        return false;
    }

private:
    QSize m_outer;
};

QRect primaryArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
} // namespace

WindowGeometry outerGeometry(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    return {frame.left(), frame.top(), frame.width(), frame.height(), window->isMaximized()};
}

void applyOuterSize(QWidget* window, int width, int height) {
    const QSize outer(width, height);
    const QSize frame = window->frameGeometry().size() - window->size();
    window->resize(outer - frame);
    if (!window->isVisible())
        new OuterSizeOnShow(window, outer);
}

void moveOnScreen(QWidget* window, int left, int top) {
    const QRect titleBar(left, top, window->frameGeometry().width(), 30);
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(titleBar);
        if (shared.width() >= 50 && shared.height() >= 10) {
            window->move(left, top);
            return;
        }
    }
    centreOnScreen(window);
}

void centreOnScreen(QWidget* window) {
    const QRect area = primaryArea();
    const QSize size = window->frameGeometry().size();
    window->move(area.left() + (area.width() - size.width()) / 2,
                 area.top() + (area.height() - size.height()) / 2);
}
