/*
 * Reads folders piecemeal on the event loop and gathers conflict copies and group folders into one
 * result. look queues the folders and starts a zero-interval timer; each readSlice opens a folder
 * if none is open, passes a slice of names to take, and starts the timer again. Once the queue is
 * empty, the gathered names move to m_told and found is emitted. lookWhenQuiet only delays the
 * call to look.
 */
#include "store/sync/copysearch.h"

#include "platform/failure.h"
#include "platform/folderentries.h"
#include "platform/programfolder.h"
#include "store/paths.h"
#include "store/sync/copynames.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <string_view>

namespace {
constexpr int kQuietMilliseconds = 2000;
// The list shows what changed once the look after it is done: an engine that never goes quiet
// holds it back no longer than this.
constexpr int kLongestWaitMilliseconds = 8000;
constexpr int kAgainMilliseconds = 500;

bool mayBeConflictCopyName(const char* utf8, size_t size) {
    return std::string_view(utf8, size).find("conflict") != std::string_view::npos;
}

// The notes folder needs every name, as a group's folder has nothing in its name to filter by.
bool anyName(const char*, size_t) {
    return true;
}
} // namespace

ConflictSearch::ConflictSearch(QObject* parent) : QObject(parent) {
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, &ConflictSearch::readSlice);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMilliseconds);
    connect(&m_quiet, &QTimer::timeout, this, [this] { look(std::exchange(m_quietGroups, {})); });
    m_waiting.start();
    m_again.setSingleShot(true);
    m_again.setInterval(kAgainMilliseconds);
    connect(&m_again, &QTimer::timeout, this, [this] { emit found(m_told); });
}

ConflictSearch::~ConflictSearch() = default;

void ConflictSearch::look(const QStringList& groups) {
    m_rootPending = true;
    for (const QString& group : groups) {
        if (!m_pending.contains(group))
            m_pending.append(group);
    }
    // A reading under way takes up the newly queued folders itself before it tells its result.
    if (!m_slice.isActive() && !m_entries)
        m_slice.start();
}

void ConflictSearch::lookWhenQuiet(const QStringList& groups) {
    for (const QString& group : groups) {
        if (!m_quietGroups.contains(group))
            m_quietGroups.append(group);
    }
    // Only the first change of a burst starts this clock; later ones leave it running.
    if (!m_quiet.isActive())
        m_waiting.start();
    // Each change restarts the 2000 ms timer only during the first 6000 ms. A change at 5900 ms
    // puts the look at 7900 ms; one at 6500 ms leaves the running timer alone.
    if (m_waiting.elapsed() < kLongestWaitMilliseconds - kQuietMilliseconds)
        m_quiet.start();
}

void ConflictSearch::tellLater() {
    // Calling this again within the 500 ms restarts the wait, so several requests end in one
    // signal.
    m_again.start();
}

void ConflictSearch::passOver(const QList<Unmerged>& copies) {
    for (const Unmerged& copy : copies)
        m_passedOver.insert(copy.path);
}

bool ConflictSearch::holdsRootCopy() const {
    const QFileInfo rootIndex(nativePath(rootIndexPath()));
    const QDir folder = rootIndex.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    return std::any_of(names.cbegin(), names.cend(), [&](const QString& name) {
        if (!mayBeConflictCopy(name) || m_passedOver.contains(folder.filePath(name)))
            return false;
        const std::optional<ConflictCopy> copy = parseConflictCopy(name);
        return copy && isCopyOf(*copy, rootIndex.fileName());
    });
}

bool ConflictSearch::openNextFolder() {
    while (m_rootPending || !m_pending.isEmpty()) {
        try {
            if (m_rootPending) {
                // Cleared before the path is formed, as takeFirst does for a group, so that a
                // Failure moves on to the next folder instead of trying this one forever.
                m_rootPending = false;
                m_group.clear();
                m_folder = QFileInfo(nativePath(rootIndexPath())).absolutePath();
            } else {
                m_group = m_pending.takeFirst();
                m_folder = nativePath(groupFolderPath(m_group));
            }
        } catch (const Failure&) {
            continue; // a group that cannot have a folder has no copies either
        }
        m_entries = std::make_unique<FolderEntries>(m_folder);
        return true;
    }
    return false;
}

void ConflictSearch::take(const QString& name) {
    const QString path = m_folder + QLatin1Char('/') + name;
    if (m_passedOver.contains(path))
        return;
    // A folder read again, since it changed while it was read, gives its names again.
    const auto add = [&name](QStringList& names) {
        if (!names.contains(name))
            names.append(name);
    };
    if (!m_group.isEmpty()) {
        if (mayBeConflictCopy(name))
            add(m_found.groups[m_group]);
    } else if (mayBeConflictCopy(name)) {
        add(m_found.root);
    } else {
        const QFileInfo entry(path);
        if (entry.isDir() && !entry.isSymLink())
            add(m_found.folders);
    }
}

void ConflictSearch::readSlice() {
    if (!m_entries && !openNextFolder()) {
        // m_found is emptied before the signal, so a look started by a listener gathers afresh,
        // while m_told stays for tellLater.
        m_told = std::exchange(m_found, {});
        emit found(m_told);
        return;
    }
    const bool inGroup = !m_group.isEmpty();
    const bool more = m_entries->next(kSlice, inGroup ? mayBeConflictCopyName : anyName,
                                      [this](const QString& name) { take(name); });
    if (!more)
        m_entries.reset();
    // Also started after the last folder: the next call finds nothing to open and tells the
    // result.
    m_slice.start();
}
