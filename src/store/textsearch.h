#pragma once

#include "store/notetable.h"

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Looks for a text in the titles and bodies of a group's notes on a worker thread, so that
// reading the bodies never holds up the window. The worker is handed all it reads, the group
// folder and a copy of the notes (which shares their rows until either side changes), and
// touches nothing else. It goes from the newest note to the oldest, and the thread that started
// the search takes what it has found so far whenever it likes, as positions in those notes.
//
// One search runs at a time: starting a search ends the one before it, and nothing that one
// found is handed out any more.
class TextSearch {
public:
    TextSearch();
    // Ends the search under way and waits for the worker to let go of it.
    ~TextSearch();
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    // Starts looking through notes (note rows) for those whose title or body holds upperNeedle
    // (upper-cased one character to one, not empty). folder is the native path of the folder
    // that holds their bodies.
    void start(const QString& folder, const NArray& notes, const QString& upperNeedle);
    // Ends the search under way; what it found and was not yet taken is dropped.
    void stop();

    struct Found {
        QList<int> positions;  // from the highest down
        bool finished = false; // the search is over, and this is the last of what it found
    };
    // What the search has found since it was last asked.
    Found take();
    // A search has started and has neither been stopped nor handed out its last find.
    bool isRunning() const { return m_running; }

private:
    struct Job {
        quint64 search;
        QString folder;
        NArray notes;
        QString upperNeedle;
    };
    void work();
    void scan(const Job& job);
    // Adds to what the search found, unless another search has started since.
    void add(quint64 search, QList<int>& positions, bool finished);

    std::mutex m_lock;
    std::condition_variable m_wake;
    // Guarded by m_lock: the search to start next, what the current one found, and whether
    // the worker is to end.
    std::optional<Job> m_next;
    Found m_found;
    bool m_quit = false;
    // The search under way; the worker leaves any other as soon as it sees it has changed.
    std::atomic<quint64> m_search{0};
    bool m_running = false; // the starting thread's own
    std::thread m_worker;
};
