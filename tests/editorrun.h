#pragma once

#include "ui/editor/editorshow.h"

#include <QApplication>
#include <QTimer>
#include <functional>

// Runs a command that may open the modal editor and works in the editor while it is on screen.
// An editor that is still open after the steps is closed by force (without its close handling),
// so a test never hangs.
struct EditorRun {
    bool opened = false;
    bool stayedOpen = false;
};

inline TForm2* visibleEditor() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* editor = qobject_cast<TForm2*>(window); editor && editor->isVisible())
            return editor;
    }
    return nullptr;
}

inline EditorRun runEditor(const std::function<void()>& open,
                           const std::function<void(TForm2&)>& steps) {
    EditorRun run;
    // The command may process events before its editor is on screen (a large body loads under
    // the wait cursor): the steps wait for the editor.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        TForm2* editor = visibleEditor();
        if (!editor)
            return;
        timer.stop();
        run.opened = true;
        steps(*editor);
        if (editor->isVisible()) {
            run.stayedOpen = true;
            editor->done(0);
        }
    });
    timer.start(0);
    open();
    return run;
}
