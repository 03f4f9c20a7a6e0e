/*
 * Merges on one worker thread, which the first merge() call starts. Finds wait in a single slot
 * guarded by the mutex; run() empties it, merges with the lock released and sends the report to
 * the owner's thread. The percentage and the stop request are atomics because the running merge
 * touches them without the lock.
 */
#include "store/sync/mergethread.h"

#include <QMetaObject>

namespace {
void addMissing(QStringList& names, const QStringList& more) {
    for (const QString& name : more) {
        if (!names.contains(name))
            names.append(name);
    }
}

// What two looks found, each name once.
void addFound(FoundCopies& into, const FoundCopies& found) {
    addMissing(into.root, found.root);
    addMissing(into.folders, found.folders);
    for (auto group = found.groups.cbegin(); group != found.groups.cend(); ++group)
        addMissing(into.groups[group.key()], group.value());
}
} // namespace

ConflictMerger::ConflictMerger(QObject* parent) : QObject(parent) {}

ConflictMerger::~ConflictMerger() {
    m_stopping = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
        m_queued.reset();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ConflictMerger::merge(const FoundCopies& found) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queued)
            addFound(*m_queued, found);
        else
            m_queued = found;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
}

bool ConflictMerger::isMerging() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running || m_queued;
}

ConflictMerger::Progress ConflictMerger::progress() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_percent.load(), m_running ? m_started.elapsed() : 0};
}

void ConflictMerger::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_queued || m_ending; });
        if (m_ending)
            return;
        const FoundCopies found = std::move(*m_queued);
        // Moving out leaves the optional engaged, so without the reset the next wait would end at
        // once on an emptied find. The slot and m_running change under one hold of the lock, so
        // isMerging() sees no gap between them.
        m_queued.reset();
        m_running = true;
        m_started.start();
        lock.unlock();
        const MergeReport report = mergeConflictCopies(found, [this](double done) {
            m_percent = int(done * 100);
            return !m_stopping.load();
        });
        // Queued with this object as context: its own event loop emits the signal, and a report
        // still pending when the object is destroyed is dropped.
        QMetaObject::invokeMethod(
            this, [this, report] { emit merged(report); }, Qt::QueuedConnection);
        lock.lock();
        m_running = false;
    }
}
