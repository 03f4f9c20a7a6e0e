#include "platform/heldlock.h"

#include <utility>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

HeldLock::HeldLock(HeldLock&& other) noexcept
    : m_handle(std::exchange(other.m_handle, HeldLock().m_handle)) {}

HeldLock& HeldLock::operator=(HeldLock&& other) noexcept {
    if (this != &other) {
        release();
        m_handle = std::exchange(other.m_handle, HeldLock().m_handle);
    }
    return *this;
}

HeldLock::~HeldLock() {
    release();
}

#ifdef Q_OS_WIN
namespace {
// Windows locks are mandatory for the bytes they cover: one byte far beyond any content keeps
// the file readable by everyone while it is held.
bool lockFarByte(HANDLE handle) {
    OVERLAPPED where{};
    where.Offset = 0xFFFFFFFE;
    where.OffsetHigh = 0x7FFFFFFF;
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &where) != 0;
}
} // namespace

HeldLock HeldLock::onHandle(int handle) {
    HeldLock lock;
    const auto opened = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
    if (opened == INVALID_HANDLE_VALUE)
        return lock;
    // A handle of its own that lets others delete and rename the file: the writer's handle does
    // not, and the lock outlives it, so a duplicate of it would keep the file from being put in
    // place by its rename.
    const HANDLE own =
        ReOpenFile(opened, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (own == INVALID_HANDLE_VALUE)
        return lock;
    lock.m_handle = own;
    if (!lockFarByte(own))
        lock.release();
    return lock;
}

std::optional<HeldLock> HeldLock::tryAt(const QString& path) {
    HeldLock lock;
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lock;
    lock.m_handle = handle;
    if (lockFarByte(handle))
        return lock;
    if (GetLastError() == ERROR_LOCK_VIOLATION)
        return std::nullopt;
    lock.release();
    return lock;
}

bool HeldLock::isHeld() const {
    return m_handle != nullptr;
}

void HeldLock::release() {
    if (m_handle)
        CloseHandle(m_handle);
    m_handle = nullptr;
}
#else
namespace {
// flock locks the open file description: a duplicate of the handle shares it, and it lives on
// after the handle it came from is closed. Gives 0 or the error.
int lockExclusively(int handle) {
    int locked;
    do
        locked = ::flock(handle, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? 0 : errno;
}
} // namespace

HeldLock HeldLock::onHandle(int handle) {
    HeldLock lock;
    lock.m_handle = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (lock.m_handle >= 0 && lockExclusively(lock.m_handle) != 0)
        lock.release();
    return lock;
}

std::optional<HeldLock> HeldLock::tryAt(const QString& path) {
    HeldLock lock;
    // Only a file or a folder is opened: opening a device may do something of its own.
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &status) != 0 ||
        !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
        return lock;
    lock.m_handle = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lock.m_handle < 0)
        return lock;
    const int error = lockExclusively(lock.m_handle);
    if (error == EWOULDBLOCK)
        return std::nullopt;
    if (error != 0)
        lock.release();
    return lock;
}

bool HeldLock::isHeld() const {
    return m_handle >= 0;
}

void HeldLock::release() {
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
}
#endif
