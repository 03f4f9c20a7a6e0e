#include "store/textsearch.h"

#include "store/bodytexts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>

namespace {
// How often the worker hands over what it found: often enough for rows to appear as they are
// found, seldom enough that taking them costs nothing.
constexpr qint64 kHandOverMs = 10;
// How many notes are looked at between two looks at the clock.
constexpr qsizetype kNotesPerLook = 256;

// A file of the cache folder per group folder, named for the folder's path.
QString cacheFileOf(const QString& cacheFolder, const QString& folder) {
    if (cacheFolder.isEmpty() || folder.isEmpty())
        return {};
    const QByteArray name =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QDir(cacheFolder).filePath(QString::fromLatin1(name));
}
} // namespace

TextSearch::TextSearch(const QString& cacheFolder) : m_cacheFolder(cacheFolder) {}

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

void TextSearch::prepare(const QString& folder) {
    handOver(Group{folder, std::nullopt});
}

void TextSearch::giveNotes(const QString& folder, std::vector<quint64> notes) {
    m_needsNotes = false;
    handOver(Group{folder, std::move(notes)});
}

void TextSearch::handOver(Group group) {
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_prepared = std::move(group);
    }
    m_preparing = true;
    if (!m_worker.joinable())
        m_worker = std::thread([this] { work(); });
    m_wake.notify_one();
}

void TextSearch::hold(bool held) {
    m_held = held;
    if (!held && m_preparing.load(std::memory_order_relaxed)) {
        // Taken and given back under the lock, so that the worker cannot miss the wake between
        // looking at m_held and waiting.
        { const std::lock_guard<std::mutex> lock(m_lock); }
        m_wake.notify_one();
    }
}

TextSearch::Found TextSearch::take() {
    Found found;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        std::swap(found, m_found);
        m_found.looked = found.looked;
        m_found.total = found.total;
        m_found.tooLarge = found.tooLarge;
    }
    if (found.finished)
        m_running = false;
    return found;
}

bool TextSearch::hasWorkBetweenSearches() const {
    return m_listed &&
           (!m_texts || m_texts->folder() != *m_listed || m_texts->hasWork(m_numbers.has_value()));
}

void TextSearch::useGroup(const QString& folder) {
    if (!m_texts || m_texts->folder() != folder)
        m_texts = std::make_unique<BodyTexts>(folder, cacheFileOf(m_cacheFolder, folder));
}

// Between searches the worker makes the listed group ready, in slices that end as soon as a
// search starts, the window is at work or the worker is to end.
void TextSearch::work() {
    for (;;) {
        std::optional<Job> job;
        std::optional<Group> prepared;
        quint64 search;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_preparing = m_prepared.has_value() || hasWorkBetweenSearches();
            m_needsNotes = m_texts && m_listed && m_texts->folder() == *m_listed && !m_numbers &&
                           m_texts->needsNotes();
            m_wake.wait(lock, [this] {
                return m_quit || m_next || m_prepared || (!m_held && hasWorkBetweenSearches());
            });
            if (m_quit)
                return;
            std::swap(job, m_next);
            if (!job)
                std::swap(prepared, m_prepared);
            search = m_search.load();
        }
        if (job) {
            useGroup(job->folder);
            scan(*job);
        } else if (prepared) {
            if (prepared->notes || prepared->folder != m_listed)
                m_numbers = std::move(prepared->notes);
            m_listed = prepared->folder;
        } else if (!m_held && hasWorkBetweenSearches()) {
            useGroup(*m_listed);
            m_texts->work(m_numbers ? &*m_numbers : nullptr,
                          [this, search] { return m_held.load() || m_search.load() != search; });
            // Written, the cache needs the notes no more, until a later write asks again.
            if (!m_texts->needsNotes())
                m_numbers.reset();
        }
    }
}

void TextSearch::scan(const Job& job) {
    m_texts->catchUp();
    const BodyNeedle needle(job.upperNeedle);
    const auto stopped = [this, &job] {
        return m_search.load(std::memory_order_relaxed) != job.search;
    };
    QList<int> found;
    Found progress;
    progress.total = job.notes.size();
    QElapsedTimer sinceHandedOver;
    sinceHandedOver.start();
    for (qsizetype position = job.notes.size() - 1; position >= 0; --position) {
        if (stopped())
            return;
        if (needle.isInTitle(job.notes.title(position))) {
            found.append(int(position));
        } else {
            switch (m_texts->holds(job.notes.id(position), needle, stopped)) {
            case BodyTexts::Holds::Yes:
                found.append(int(position));
                break;
            case BodyTexts::Holds::TooLarge:
                ++progress.tooLarge;
                break;
            case BodyTexts::Holds::No:
                break;
            }
        }
        ++progress.looked;
        if (progress.looked % kNotesPerLook == 0 && sinceHandedOver.elapsed() >= kHandOverMs) {
            add(job.search, found, progress);
            sinceHandedOver.restart();
        }
    }
    progress.finished = true;
    add(job.search, found, progress);
}

void TextSearch::add(quint64 search, QList<int>& positions, const Found& progress) {
    bool news = false;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_search.load() == search) {
            // Once told, the starting thread takes all that comes until it does.
            news = m_found.positions.isEmpty() && !m_found.finished &&
                   (!positions.isEmpty() || progress.finished);
            m_found.positions.append(positions);
            m_found.finished = progress.finished;
            m_found.looked = progress.looked;
            m_found.total = progress.total;
            m_found.tooLarge = progress.tooLarge;
        }
        positions.clear();
    }
    if (news && m_onFound)
        m_onFound();
}
