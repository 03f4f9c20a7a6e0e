#include "platform/taskbar.h"

#include <QGuiApplication>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace {
#if QT_CONFIG(xcb)
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Runs before Qt maps the window: Qt adds its own states to those the window holds then.
void askForNoTaskbarButton(QWidget* dialog) {
    // Other platforms may offer the interface too, such as the offscreen one without an X
    // connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_atom_t state = atomNamed(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atomNamed(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(dialog->winId()), state,
                        XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    xcb_flush(connection);
}

class BeforeShowing : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends the show event before it maps the window.
        if (event->type() == QEvent::Show)
            askForNoTaskbarButton(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }
};
#endif
} // namespace

void keepOffTaskbar(QWidget* ownedDialog) {
#if QT_CONFIG(xcb)
    ownedDialog->installEventFilter(new BeforeShowing(ownedDialog));
#else
    Q_UNUSED(ownedDialog);
#endif
}
