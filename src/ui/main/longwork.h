#pragma once

#include "store/commandprogress.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class QWidget;

// Feedback for a command that works through many notes. After about half a second it shows the
// wait cursor; after about two seconds also a progress dialog, modal to the window, with the
// count done. The dialog has no Cancel button and cannot be closed: a move or a delete cut off
// halfway would leave the user to find out which notes went where.
//
// Keeping the cursor and the dialog on screen means processing events in the middle of the
// command. The window takes no input meanwhile: its input waits while only the cursor shows,
// the dialog blocks it later, and closing it is refused. Whatever else would start a command
// then (the tray menu, a later start, a termination signal, another program's change to the
// store) is put off with putOff() until the work is done, so that nothing runs halfway through
// it. The cursor and the dialog go when the work ends, also when an exception ends it.
class LongWork final : public CommandProgress {
public:
    // Starts timing a command of the window; the caption names the command in the dialog's
    // title.
    LongWork(QWidget* window, const QString& caption);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // Starts counting a stage of the work, shown as "what: done of total".
    void stage(const QString& what, qsizetype total) override;
    // One more item of the stage is done.
    void tick() override;
    // Shows the wait cursor at once: for a single step known to take long.
    void showWaitCursor();
    // Ends the feedback before the command's end; the destructor does it otherwise.
    void finish();

    // While a LongWork runs, keeps the command to run once the work is done (dropped with the
    // context) and returns true; otherwise returns false, and the caller goes on at once.
    static bool putOff(QObject* context, std::function<void()> command);

    // How long work runs before the cursor and before the dialog show. Tests shorten them.
    struct Delays {
        int cursorMs;
        int dialogMs;
    };
    static Delays defaultDelays();
    static void setDelays(Delays delays);

private:
    class Dialog;

    void setWaitCursor();
    void update();
    void showDialog();
    QString text() const;

    QWidget* m_window;
    QString m_caption;
    QString m_what;
    qsizetype m_done = 0;
    qsizetype m_total = 0;
    QElapsedTimer m_started;
    QElapsedTimer m_updated;
    bool m_cursor = false;
    bool m_finished = false;
    std::unique_ptr<QObject> m_closeGuard;
    std::unique_ptr<Dialog> m_dialog;
};
