/*
 * Runs searches on one worker thread, made at the first start() and asleep between jobs. start()
 * leaves a numbered job under the lock and wakes the worker; scan() gathers positions, add()
 * merges them into the shared find, and take() swaps that out. The number in m_search ties these
 * together: start(), stop() and the destructor raise it, so an older scan ends at its next note
 * and whatever it still adds is dropped.
 */
#include "store/textsearch.h"

#include "platform/folderreader.h"
#include "platform/utf8needle.h"
#include "store/bodymatch.h"

#include <QElapsedTimer>

namespace {
// How often the worker hands over what it found: often enough for rows to appear as they are
// found, seldom enough that taking them costs nothing.
constexpr qint64 kHandOverMs = 10;
} // namespace

TextSearch::TextSearch() = default;

TextSearch::~TextSearch() {
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
        // Makes a scan under way give up, so that the join does not wait for all its remaining
        // notes.
        ++m_search;
    }
    m_wake.notify_one();
    if (m_worker.joinable())
        m_worker.join();
}

void TextSearch::start(const QString& folder, const NArray& notes, const QString& upperNeedle) {
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        const quint64 search = ++m_search;
        m_next = Job{search, folder, notes, upperNeedle};
        m_found = {};
    }
    m_running = true;
    if (!m_worker.joinable())
        m_worker = std::thread([this] { work(); });
    m_wake.notify_one();
}

void TextSearch::stop() {
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        ++m_search;
        m_next.reset();
        m_found = {};
    }
    m_running = false;
}

TextSearch::Found TextSearch::take() {
    Found found;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        std::swap(found, m_found);
    }
    if (found.finished)
        m_running = false;
    return found;
}

void TextSearch::work() {
    for (;;) {
        std::optional<Job> job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // The condition is tested before sleeping too, so a job left before the worker gets
            // here is not missed.
            m_wake.wait(lock, [this] { return m_quit || m_next; });
            if (m_quit)
                return;
            std::swap(job, m_next);
        }
        scan(*job);
    }
}

void TextSearch::scan(const Job& job) {
    const Utf8Needle needle(job.upperNeedle);
    FolderReader folder(job.folder);
    QByteArray window;
    QList<int> found;
    QElapsedTimer sinceHandedOver;
    sinceHandedOver.start();
    for (qsizetype position = job.notes.size() - 1; position >= 0; --position) {
        // A relaxed read will do: seeing the change late costs only some work, as add() compares
        // again under the lock.
        if (m_search.load(std::memory_order_relaxed) != job.search)
            return;
        if (needle.isInTitle(job.notes.title(position)) ||
            bodyHolds(folder, job.notes.id(position), needle, window))
            found.append(int(position));
        if (!found.isEmpty() && sinceHandedOver.elapsed() >= kHandOverMs) {
            add(job.search, found, false);
            sinceHandedOver.restart();
        }
    }
    // Sent even when nothing was found, since finished is what makes take() clear m_running.
    add(job.search, found, true);
}

void TextSearch::add(quint64 search, QList<int>& positions, bool finished) {
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_search.load() == search) {
        m_found.positions.append(positions);
        m_found.finished = finished;
    }
    positions.clear();
}
