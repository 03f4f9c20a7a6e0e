#pragma once

#include "store/sync/mergecopies.h"

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Runs the merges of what the look for conflict copies found on a thread of its own: a copy of
// an index can hold millions of rows, and the window must answer meanwhile. One merge runs at a
// time; what is found while it runs is merged right after it, all of it in one go.
// A std::thread, not a QThread: a QThread merger hung the program's exit on Windows. Nothing run
// on it may use QRegularExpression, whose per-thread state Qt on Windows frees from another
// thread, a crash as the thread ends (copynames.cpp matches names without it).
class ConflictMerger : public QObject {
    Q_OBJECT

public:
    explicit ConflictMerger(QObject* parent = nullptr);
    // Stops the merge under way before its next write and waits for it: what it has not
    // written stays for the next start, which merges it again.
    ~ConflictMerger() override;

    void merge(const FoundCopies& found);
    bool isMerging() const;
    // How far the merge under way is, in percent, and how long it has run.
    struct Progress {
        int percent;
        qint64 milliseconds;
    };
    Progress progress() const;

signals:
    // On the thread that owns this object, after each merge: what it did, or why it could not.
    void merged(const MergeReport& report);

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<FoundCopies> m_queued;
    bool m_running = false;
    bool m_ending = false;
    std::atomic<int> m_percent{0};
    std::atomic<bool> m_stopping{false};
    QElapsedTimer m_started; // under m_mutex
    std::thread m_thread;
};
