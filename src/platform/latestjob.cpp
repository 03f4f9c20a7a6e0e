/*
 * Runs submitted jobs one after another on a worker thread. submit() fills a queue of one place
 * and wakes run(), which takes the job out and runs it without the lock. The queue and the two
 * flags are touched only under m_mutex, and m_changed wakes both the worker and waitUntilIdle().
 */
#include "platform/latestjob.h"

#include "platform/failure.h"

#include <new>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {
// The jobs yield to the user-interface thread when the processors are busy.
void runBelowNormalPriority() {
#ifdef Q_OS_WIN
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(Q_OS_LINUX)
    // Linux gives each thread its own nice value.
    setpriority(PRIO_PROCESS, id_t(gettid()), 10);
#endif
}
} // namespace

LatestJob::LatestJob(QObject* parent) : QObject(parent) {}

LatestJob::~LatestJob() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LatestJob::submit(Job job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With A running and B queued, submitting C drops B.
        m_queued = std::move(job);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void LatestJob::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_queued && !m_running; });
}

void LatestJob::run() {
    runBelowNormalPriority();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_queued || m_ending; });
        if (!m_queued)
            return;
        Job job = std::move(*m_queued);
        m_queued.reset();
        // Set under the same lock that empties the queue, so waitUntilIdle() cannot find both
        // clear before the job has run.
        m_running = true;
        lock.unlock();
        QString failure;
        try {
            job();
        } catch (const Failure& error) {
            failure = error.text();
        } catch (const std::bad_alloc&) {
            failure = QStringLiteral("Not enough memory to finish the work.");
        }
        // The job's copies of its data go here, off the user-interface thread.
        job = nullptr;
        // Emitted while m_running is still set, so waitUntilIdle() returns only after the signal
        // went out; a receiver on another thread may still have it queued.
        emit finished(failure);
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
}
