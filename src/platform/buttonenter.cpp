/*
 * An event filter on the application object sees key events before their receivers do and turns
 * Enter into a click of the focused push button.
 */
#include "platform/buttonenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {
bool isPlainEnter(const QKeyEvent* key) {
    // Keypad Enter carries KeypadModifier, so that bit is masked out; Ctrl+Enter still fails the
    // test.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class FocusedButtonEnter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->hasFocus() || !isPlainEnter(static_cast<QKeyEvent*>(event)))
            return false;
        // The button keeps the key from any shortcut of its window, as it takes it.
        event->accept();
        // Qt sends ShortcutOverride ahead of KeyPress for the same key, so clicking on both would
        // press the button twice.
        if (type == QEvent::KeyPress)
            button->click();
        return true;
    }
};
} // namespace

void letFocusedButtonsTakeEnter() {
    // Turns null when the application deletes the filter, its child, so a later application gets a
    // new one.
    static QPointer<FocusedButtonEnter> installed;
    if (installed || !qApp)
        return;
    installed = new FocusedButtonEnter(qApp);
    qApp->installEventFilter(installed);
}
