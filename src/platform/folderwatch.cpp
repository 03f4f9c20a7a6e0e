/*
 * Turns the system's notices about watched folders into the changed signal. On Linux the
 * constructor opens an inotify instance, and a socket notifier reads its events from the event
 * loop; watch() adds and removes the kernel's watches, and folderOf leads from a watch descriptor
 * back to the path. The reading side also takes a folder out of folderOf when it goes away, which
 * is what lets a later watch() add it again. Elsewhere a QFileSystemWatcher does the work and its
 * signal is passed on.
 */
#include "platform/folderwatch.h"

#ifdef Q_OS_LINUX
#include <QFile>
#include <QHash>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
// The folder's own events only: none of these is about a file's content or attributes.
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                           IN_MOVE_SELF | IN_ONLYDIR;
} // namespace

struct FolderWatch::Engine {
    int handle = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::unique_ptr<QSocketNotifier> notifier;
    QHash<int, QString> folderOf; // by watch descriptor

    ~Engine() {
        // The notifier goes first, so that it does not outlive the descriptor it listens to.
        notifier.reset();
        if (handle >= 0)
            ::close(handle);
    }
};

FolderWatch::FolderWatch(QObject* parent) : QObject(parent), engine(std::make_unique<Engine>()) {
    if (engine->handle < 0)
        return;
    engine->notifier =
        std::make_unique<QSocketNotifier>(engine->handle, QSocketNotifier::Read, this);
    connect(engine->notifier.get(), &QSocketNotifier::activated, this, [this] {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = ::read(engine->handle, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            // The descriptor does not block: once the events are used up, read fails instead of
            // holding up the event loop, and the handler ends.
            if (got <= 0)
                return;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event is followed by len bytes of name, so the next one starts after both
                // parts.
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    // Events were lost: any folder may have changed.
                    for (const QString& folder : std::as_const(engine->folderOf))
                        emit changed(folder);
                    continue;
                }
                // The path is copied before the entry is removed below, since the signal still
                // needs it. Events left over from a watch already dropped find no entry, get an
                // empty path and signal nothing.
                const QString folder = engine->folderOf.value(event->wd);
                // A folder removed or renamed is not watched any more; the next watch() takes
                // up whatever then stands at its path.
                if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                    // A renamed folder would stay watched under its new name, so its watch is
                    // removed here. IN_IGNORED says that the kernel has dropped the watch already.
                    if (!(event->mask & IN_IGNORED))
                        ::inotify_rm_watch(engine->handle, event->wd);
                    engine->folderOf.remove(event->wd);
                }
                if (!folder.isEmpty())
                    emit changed(folder);
            }
        }
    });
}

FolderWatch::~FolderWatch() = default;

void FolderWatch::watch(const QStringList& folders) {
    if (engine->handle < 0)
        return;
    for (auto it = engine->folderOf.begin(); it != engine->folderOf.end();) {
        if (folders.contains(it.value())) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(engine->handle, it.key());
        it = engine->folderOf.erase(it);
    }
    for (const QString& folder : folders) {
        // The map is keyed by descriptor, so a path is searched for among its values. This also
        // skips a folder named twice in the list.
        if (std::find(engine->folderOf.cbegin(), engine->folderOf.cend(), folder) !=
            engine->folderOf.cend())
            continue;
        const int descriptor =
            ::inotify_add_watch(engine->handle, QFile::encodeName(folder).constData(), kMask);
        // A folder that could not be watched stays out of the map, so the next watch() tries it
        // again.
        if (descriptor >= 0)
            engine->folderOf.insert(descriptor, folder);
    }
}
#else
#include <QFileInfo>
#include <QFileSystemWatcher>

struct FolderWatch::Engine {
    QFileSystemWatcher watcher;
};

FolderWatch::FolderWatch(QObject* parent) : QObject(parent), engine(std::make_unique<Engine>()) {
    connect(&engine->watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatch::changed);
}

FolderWatch::~FolderWatch() = default;

void FolderWatch::watch(const QStringList& folders) {
    const QStringList watched = engine->watcher.directories();
    for (const QString& folder : watched) {
        if (!folders.contains(folder))
            engine->watcher.removePath(folder);
    }
    for (const QString& folder : folders) {
        // QFileSystemWatcher takes plain files as well; the test keeps them out.
        if (!watched.contains(folder) && QFileInfo(folder).isDir())
            engine->watcher.addPath(folder);
    }
}
#endif
