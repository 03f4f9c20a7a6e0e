#include "platform/windowgeometry.h"

#include "platform/screenarea.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {
constexpr int kFar = QWIDGETSIZE_MAX;
// How long a window manager takes to settle a change of state, as seen on X11.
constexpr int kSettleMilliseconds = 150;

// The frame of the last window seen on screen in its normal state: the best guess for the next
// window until its own frame is known, since one window manager frames them alike.
QMargins g_knownFrame;

QSize frameSize(const QMargins& frame) {
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

class WindowPlacement : public QObject {
public:
    WindowPlacement(QWidget* window, const Placement& wanted)
        : QObject(window), m_window(window), m_wanted(wanted), m_clientSize(window->size()) {
        window->installEventFilter(this);
        watchHandle();
        apply(g_knownFrame);
    }

    QRect normalGeometry() const { return m_normal; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            if (watched == m_window)
                watchHandle();
            break;
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
            follow();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The native window exists from the first show on; its expose says that the frame is known.
    void watchHandle() {
        QWindow* handle = m_window->windowHandle();
        if (handle && handle != m_handle) {
            m_handle = handle;
            handle->installEventFilter(this);
        }
    }

    bool isOnScreenNormal() const {
        const Qt::WindowStates other =
            Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
        return m_window->isVisible() && !(m_window->windowState() & other) && m_handle &&
               m_handle->isExposed();
    }

    bool frameMovedAroundPlacement() const {
        return m_handle->frameMargins() != m_appliedFrame &&
               m_window->geometry() == m_appliedClient;
    }

    void follow() {
        if (!isOnScreenNormal())
            return;
        const QMargins frame = m_handle->frameMargins();
        // The first time on screen in the normal state (a window that opened maximized comes
        // here when the user restores it): the placement with the frame as it is.
        if (!m_framed) {
            m_framed = true;
            g_knownFrame = frame;
            apply(frame);
            return;
        }
        // The window manager may tell the frame of a new state late. A window passing through
        // the normal state on its way to another (shown maximized from the tray, say) must not
        // be given its normal geometry, which would take it out of that state: the frame is
        // looked at again once the states have settled.
        if (frameMovedAroundPlacement()) {
            QTimer::singleShot(kSettleMilliseconds, this, [this] {
                if (isOnScreenNormal() && frameMovedAroundPlacement()) {
                    g_knownFrame = m_handle->frameMargins();
                    apply(g_knownFrame);
                }
            });
            return;
        }
        m_normal = m_window->geometry().marginsAdded(frame);
    }

    // The outer geometry the placement gives with the frame.
    QRect outerRect(const QMargins& frame) const {
        // A settings file may hold any 32-bit number: bounded far beyond every screen, so that
        // the rect's right and bottom edges stay within an int.
        const QSize framed = m_clientSize + frameSize(frame);
        const QSize size(m_wanted.width.value_or(framed.width()),
                         m_wanted.height.value_or(framed.height()));
        QRect rect(QPoint(), size.expandedTo(QSize(0, 0)).boundedTo(QSize(kFar, kFar)));
        if (m_wanted.topLeft) {
            rect.moveTopLeft(QPoint(std::clamp(m_wanted.topLeft->x(), -kFar, kFar),
                                    std::clamp(m_wanted.topLeft->y(), -kFar, kFar)));
            if (const QScreen* screen = screenHolding(rect))
                return fittedInto(rect, windowArea(screen));
        } else if (const QScreen* screen = screenHolding(m_wanted.centreOver)) {
            rect.moveCenter(m_wanted.centreOver.center());
            return fittedInto(rect, windowArea(screen));
        }
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QRect area = primary ? windowArea(primary) : QRect(0, 0, 1024, 768);
        rect.moveCenter(area.center());
        return fittedInto(rect, area);
    }

    void apply(const QMargins& frame) {
        const QRect outer = outerRect(frame);
        const QSize client = outer.size() - frameSize(frame);
        // The layout's minimum applies from the first show on.
        const QSize minimum = m_window->minimumSize().expandedTo(m_window->minimumSizeHint());
        // A screen smaller than the window's minimum size: the minimum gives way.
        if (minimum.width() > client.width() || minimum.height() > client.height())
            m_window->setMinimumSize(minimum.boundedTo(client));
        m_window->setGeometry(outer.marginsRemoved(frame));
        m_appliedFrame = frame;
        m_appliedClient = m_window->geometry();
        m_normal = m_appliedClient.marginsAdded(frame);
    }

    QWidget* m_window;
    QWindow* m_handle = nullptr;
    Placement m_wanted;
    QSize m_clientSize;
    QRect m_normal;
    QMargins m_appliedFrame;
    QRect m_appliedClient;
    bool m_framed = false;
};

WindowPlacement* placementOf(const QWidget* window) {
    for (QObject* child : window->children()) {
        if (auto* placement = dynamic_cast<WindowPlacement*>(child))
            return placement;
    }
    return nullptr;
}
} // namespace

Placement rememberedPlacement(const RememberedGeometry& remembered) {
    Placement placement;
    placement.width = remembered.width;
    placement.height = remembered.height;
    if (remembered.left && remembered.top)
        placement.topLeft = QPoint(*remembered.left, *remembered.top);
    return placement;
}

void placeWindow(QWidget* window, const Placement& placement) {
    new WindowPlacement(window, placement);
}

WindowGeometry outerGeometry(const QWidget* window) {
    const WindowPlacement* placement = placementOf(window);
    const bool shownMaximized =
        window->isMaximized() && window->isVisible() && !window->isMinimized();
    const QRect outer =
        placement && !shownMaximized ? placement->normalGeometry() : window->frameGeometry();
    return {outer.left(), outer.top(), outer.width(), outer.height(), window->isMaximized()};
}
