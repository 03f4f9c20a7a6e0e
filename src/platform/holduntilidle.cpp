#include "platform/holduntilidle.h"

#ifndef Q_OS_WIN
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {
// The merge writes from a thread of its own: the handle is shared with the window's writes.
std::mutex heldMutex;
int held = -1;

void releaseLocked() {
    if (held >= 0)
        ::close(held);
    held = -1;
}

void release() {
    const std::lock_guard<std::mutex> lock(heldMutex);
    releaseLocked();
}
} // namespace

void holdUntilIdle(const QString& path) {
    const std::lock_guard<std::mutex> lock(heldMutex);
    releaseLocked();
    held =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held >= 0 && !QCoreApplication::instance())
        releaseLocked();
    else if (held >= 0)
        QTimer::singleShot(0, QCoreApplication::instance(), release);
}
#else
void holdUntilIdle(const QString&) {}
#endif
