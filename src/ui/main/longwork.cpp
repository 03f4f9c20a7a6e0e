#include "ui/main/longwork.h"

#include "platform/prompts.h"
#include "platform/taskbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <utility>

namespace {
// Between two updates of the cursor and the dialog: often enough to look alive, rarely enough
// to cost nothing beside the work itself.
constexpr qint64 kUpdateMilliseconds = 50;

constexpr LongWork::Delays kDefaultDelays{500, 2000};
LongWork::Delays delays = kDefaultDelays;
int running = 0;

struct PutOff {
    QPointer<QObject> context;
    std::function<void()> command;
};

QList<PutOff>& putOffCommands() {
    static QList<PutOff> commands;
    return commands;
}

// How long a new dialog may take to come on screen before the work goes on without waiting.
constexpr qint64 kMappedWithinMilliseconds = 1000;

// A shown window reaches the screen some time later, once the window manager has mapped it,
// and stays blank until it is painted after that. Between two updates the work may hold the
// event loop for seconds (the sync of a file system after many copies), so the dialog is
// painted before the work goes on, not at the next update.
void paintOnceMapped(QWidget* dialog) {
    QElapsedTimer waited;
    waited.start();
    const QWindow* window = dialog->windowHandle();
    while (window && !window->isExposed() && waited.elapsed() < kMappedWithinMilliseconds) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    dialog->repaint();
    QCoreApplication::processEvents();
}

int clamped(qsizetype count) {
    return int(std::min<qsizetype>(count, INT_MAX));
}

// Keeps the window open while the work runs. Once the dialog shows, its modality keeps the
// window's close button from reaching the window as well.
class CloseGuard : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
        event->ignore();
        return true;
    }
};
} // namespace

// The progress dialog stays until the work is done: Esc and the close button would cancel it
// otherwise. Its title bar asks for no buttons; a window manager that shows a close button all
// the same (openbox always does) gets an answer in the dialog rather than none. It grows with
// its text and never shrinks, so that it does not jump as the count grows, and cannot be
// resized otherwise, which also keeps window managers from offering to maximize it.
class LongWork::Dialog : public QProgressDialog {
public:
    explicit Dialog(QWidget* parent)
        : QProgressDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        keepOffTaskbar(this);
    }

    void reject() override {}

    void showText(const QString& text) {
        m_text = text;
        setLabelText(m_closeAsked ? text + QStringLiteral("\nIt cannot be stopped halfway and "
                                                          "closes when it is done.")
                                  : text);
        m_size = m_size.expandedTo(sizeHint()).expandedTo(QSize(widthForCaption(), 0));
        setFixedSize(m_size);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        m_closeAsked = true;
        showText(m_text);
    }

private:
    // Wide enough for the caption in a window manager's bold title font, beside its buttons.
    int widthForCaption() const {
        QFont bold = font();
        bold.setBold(true);
        constexpr int kTitleBarButtonsAndIcon = 120;
        return QFontMetrics(bold).horizontalAdvance(windowTitle()) + kTitleBarButtonsAndIcon;
    }

    QString m_text;
    QSize m_size;
    bool m_closeAsked = false;
};

LongWork::LongWork(QWidget* window, const QString& caption)
    : m_window(window), m_caption(caption), m_closeGuard(std::make_unique<CloseGuard>()) {
    ++running;
    m_window->installEventFilter(m_closeGuard.get());
    m_started.start();
}

LongWork::~LongWork() {
    finish();
}

void LongWork::stage(const QString& what, qsizetype total) {
    m_what = what;
    m_done = 0;
    m_total = total;
    if (m_dialog) {
        m_dialog->setRange(0, clamped(total));
        m_dialog->setValue(0);
    }
    m_updated.invalidate();
    update();
}

void LongWork::tick() {
    ++m_done;
    update();
}

void LongWork::showWaitCursor() {
    setWaitCursor();
    // The cursor reaches the screen when events are processed; the user's input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void LongWork::setWaitCursor() {
    if (m_cursor)
        return;
    m_cursor = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void LongWork::finish() {
    if (m_finished)
        return;
    m_finished = true;
    m_dialog.reset();
    m_closeGuard.reset();
    if (m_cursor)
        QApplication::restoreOverrideCursor();
    if (--running > 0)
        return;
    // After the command: queued, they run once it has returned to the event loop.
    for (PutOff& later : std::exchange(putOffCommands(), {})) {
        if (later.context)
            QMetaObject::invokeMethod(later.context, std::move(later.command),
                                      Qt::QueuedConnection);
    }
}

bool LongWork::putOff(QObject* context, std::function<void()> command) {
    if (running == 0)
        return false;
    putOffCommands().append({context, std::move(command)});
    return true;
}

LongWork::Delays LongWork::defaultDelays() {
    return kDefaultDelays;
}

void LongWork::setDelays(Delays changed) {
    delays = changed;
}

void LongWork::update() {
    if (m_updated.isValid() && m_updated.elapsed() < kUpdateMilliseconds)
        return;
    m_updated.start();
    const qint64 elapsed = m_started.elapsed();
    if (elapsed >= delays.cursorMs)
        setWaitCursor();
    if (!m_dialog && elapsed >= delays.dialogMs)
        showDialog();
    if (m_dialog) {
        m_dialog->showText(text());
        // A modal progress dialog processes events itself when its value changes.
        m_dialog->setValue(clamped(m_done));
    } else if (m_cursor) {
        // Repaints and the window manager's pings go on; the user's input waits.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void LongWork::showDialog() {
    m_dialog = std::make_unique<Dialog>(m_window);
    m_dialog->setWindowTitle(m_caption + QStringLiteral(" - ") + applicationTitle());
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setCancelButton(nullptr);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setRange(0, clamped(m_total));
    m_dialog->showText(text());
    m_dialog->setValue(0);
    m_dialog->show();
    paintOnceMapped(m_dialog.get());
}

QString LongWork::text() const {
    const QLocale locale;
    return QStringLiteral("%1: %2 of %3")
        .arg(m_what, locale.toString(qlonglong(m_done)), locale.toString(qlonglong(m_total)));
}
