/*
 * Keeps at most one file open past its replacement, so that the last reference to its blocks goes
 * when the event loop runs the zero timer.
 */
#include "platform/replacedfile.h"

#ifndef Q_OS_WIN
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {
int held = -1;

void release() {
    if (held >= 0)
        ::close(held);
    held = -1;
}
} // namespace

void holdUntilIdle(const QString& path) {
    release();
    held =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Without an application object there is no event loop to wait for, so the handle is closed at
    // once.
    if (held >= 0 && !QCoreApplication::instance())
        release();
    else if (held >= 0)
        QTimer::singleShot(0, QCoreApplication::instance(), release);
}
#else
void holdUntilIdle(const QString&) {}
#endif
