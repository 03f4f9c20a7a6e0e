#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Runs file work on a thread of its own, so that the user-interface thread never waits for a
// disk. Jobs run one at a time, in the order given; of the jobs that have not begun only the
// latest is kept, since each one makes the state on disk whole and a later one supersedes an
// earlier one. The thread starts with the first job and ends with the object, which first runs
// what is left.
class LatestJob : public QObject {
    Q_OBJECT

public:
    // A job throws a Failure when it cannot do its work.
    using Job = std::function<void()>;

    explicit LatestJob(QObject* parent = nullptr);
    ~LatestJob() override;

    // Queues job in place of any queued job that has not begun.
    void submit(Job job);
    // Returns once every job given so far has run.
    void waitUntilIdle();

signals:
    // After each job, on the thread that owns this object: the failure's text, or the empty
    // text when the job did its work.
    void finished(const QString& failure);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Job> m_queued;
    bool m_running = false;
    bool m_ending = false;
    std::thread m_thread;
};
