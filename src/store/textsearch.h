#pragma once

#include "store/notetable.h"

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class BodyTexts;

// Looks for a text in the titles and bodies of a group's notes on a worker thread, so that
// reading the bodies never holds up the window. The worker is handed all it reads, the group
// folder and a copy of the notes (which shares their rows until either side changes), and
// touches nothing else. It goes from the newest note to the oldest, and the thread that started
// the search takes what it has found so far whenever it likes, as positions in those notes.
//
// The bodies are compared as BodyTexts keeps them: mostly from the group's cache file, which
// the worker writes and proves current between searches, so that a search of a large group
// reads memory rather than a million files. What it lists is what reading the files would.
//
// One search runs at a time: starting a search ends the one before it, and nothing that one
// found is handed out any more.
class TextSearch {
public:
    // cacheFolder is the native path of the folder that holds the groups' cache files, beside
    // the settings and never in the notes folder; empty for no cache files.
    explicit TextSearch(const QString& cacheFolder = QString());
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
    // The group of this folder is listed: between searches, the worker makes ready what a
    // search of it reads (the cache file written when missing, its texts proven current).
    void prepare(const QString& folder);
    // The worker needs the listed group's notes to write its cache file: hand them over with
    // giveNotes (see noteNumbers) while the window waits for the user.
    bool needsNotes() const { return m_needsNotes.load(); }
    void giveNotes(const QString& folder, std::vector<quint64> notes);

    struct Found {
        QList<int> positions;   // from the highest down
        bool finished = false;  // the search is over, and this is the last of what it found
        qsizetype looked = 0;   // notes looked at so far
        qsizetype total = 0;    // notes to look at
        qsizetype tooLarge = 0; // bodies too large to search, skipped
    };
    // What the search has found since it was last asked, and how far it is.
    Found take();
    // Called on the worker when the search has found more, or is over, and what it found
    // before has been taken: the starting thread may take it now. Set before any start.
    void setOnFound(std::function<void()> onFound) { m_onFound = std::move(onFound); }
    // A search has started and has neither been stopped nor handed out its last find.
    bool isRunning() const { return m_running; }
    // The worker is making ready what the next search reads.
    bool isPreparing() const { return m_preparing.load(); }
    // While held, the worker does nothing between searches, so that its reads and writes never
    // slow down what the program does meanwhile: the window holds it while it is at work and
    // lets go when it waits for the user.
    void hold(bool held);

private:
    struct Job {
        quint64 search;
        QString folder;
        NArray notes;
        QString upperNeedle;
    };
    struct Group {
        QString folder;
        std::optional<std::vector<quint64>> notes;
    };
    void handOver(Group group);
    void work();
    void useGroup(const QString& folder);
    bool hasWorkBetweenSearches() const;
    void scan(const Job& job);
    // Adds to what the search found, unless another search has started since.
    void add(quint64 search, QList<int>& positions, const Found& progress);

    const QString m_cacheFolder;
    std::function<void()> m_onFound;
    std::mutex m_lock;
    std::condition_variable m_wake;
    // Guarded by m_lock: the search to start next, the group to make ready, what the current
    // search found, and whether the worker is to end.
    std::optional<Job> m_next;
    std::optional<Group> m_prepared;
    Found m_found;
    bool m_quit = false;
    // The search under way; the worker leaves any other as soon as it sees it has changed.
    std::atomic<quint64> m_search{0};
    std::atomic<bool> m_preparing{false};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_needsNotes{false};
    bool m_running = false; // the starting thread's own
    // The worker's own: the group listed, its notes once given, and the group it keeps the
    // bodies of.
    std::optional<QString> m_listed;
    std::optional<std::vector<quint64>> m_numbers;
    std::unique_ptr<BodyTexts> m_texts;
    std::thread m_worker;
};
