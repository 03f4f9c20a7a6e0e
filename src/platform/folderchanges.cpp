/*
 * Collects which names in one folder have changed since the last call, so that a caller need not
 * list the folder again. On Linux the constructor sets up an inotify watch, and take() drains its
 * queue without waiting, returning either names or the single word that everything may have
 * changed. The latter is the answer whenever the watch cannot vouch for the names: no watch, a
 * full queue, or a folder that was moved, deleted or unmounted. On other systems it is the
 * constant answer.
 */
#include "platform/folderchanges.h"

#ifdef Q_OS_LINUX
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX

namespace {
// The file systems whose every change is made through this computer's kernel. A network file
// system (NFS, SMB) and a FUSE one (which may stand for any remote store) are not among them.
bool isLocalFileSystem(int folder) {
    struct statfs info;
    if (::fstatfs(folder, &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case 0x2011BAB0UL: // exfat
    case 0x7366746EUL: // ntfs3
    case 0x2FC12FC1UL: // zfs
    case REISERFS_SUPER_MAGIC:
    case 0x3153464AUL: // jfs
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

constexpr uint32_t kChanges = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                              IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                              IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// The kernel sends IN_IGNORED and IN_UNMOUNT unasked, so kChanges need not list them.
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
} // namespace

FolderChanges::FolderChanges(const QString& folder) : m_folder(folder) {
    begin();
}

void FolderChanges::begin() {
    const QByteArray path = QFile::encodeName(m_folder);
    const int opened = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0)
        return;
    const bool local = isLocalFileSystem(opened);
    ::close(opened);
    if (!local)
        return;
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The path is looked up a second time here, so IN_ONLYDIR and IN_DONT_FOLLOW repeat the
    // conditions of the open above.
    if (m_watch >= 0 && ::inotify_add_watch(m_watch, path.constData(), kChanges) < 0) {
        ::close(m_watch);
        m_watch = -1;
    }
}

FolderChanges::~FolderChanges() {
    if (m_watch >= 0)
        ::close(m_watch);
}

FolderChanges::Told FolderChanges::take() {
    Told told;
    // Read before m_lost is cleared: changes made between the loss and the new watch reach no
    // queue, so this call must report everything.
    told.everything = m_lost;
    if (m_lost) {
        // Another folder may stand at the path by now: it is watched from here on.
        ::close(m_watch);
        m_watch = -1;
        m_lost = false;
        begin();
    }
    told.everything = told.everything || m_watch < 0;
    alignas(struct inotify_event) char buffer[64 * 1024];
    while (m_watch >= 0) {
        const ssize_t got = ::read(m_watch, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // An empty queue ends the loop here with EAGAIN, as the handle is non-blocking.
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            // The name's length includes its zero padding: "a.txt" takes 16 bytes after the 16 of
            // the header, so the next event starts 32 further on.
            at += ssize_t(sizeof(struct inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW)
                told.everything = true;
            if (event->mask & kFolderGone) {
                m_lost = true;
                told.everything = true;
            }
            // One save can raise several events, so a name may appear more than once.
            if (event->len > 0)
                told.names.append(QFile::decodeName(event->name));
        }
    }
    if (told.everything)
        told.names.clear();
    return told;
}

#else

FolderChanges::FolderChanges(const QString& folder) : m_folder(folder) {}

FolderChanges::~FolderChanges() = default;

FolderChanges::Told FolderChanges::take() {
    Told told;
    told.everything = true;
    return told;
}

#endif
