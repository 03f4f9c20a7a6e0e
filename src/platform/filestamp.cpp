#include "platform/filestamp.h"

#include "platform/contentdigest.h"

#include <QFileInfo>

#include <chrono>
#include <cstring>

#ifdef Q_OS_WIN
#include "platform/systempath.h"

#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <QFile>
#include <sys/stat.h>
#endif

#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/vfs.h>
#else
#include <QStorageInfo>
#endif

namespace {
constexpr qint64 kCoarseTick = 2'000'000'000; // nanoseconds: FAT's two seconds

// The tick of the file system that holds the file at path (which need not exist yet), in
// nanoseconds: 0 where every change moves the file's change time, which no program can set (the
// kernel's own file systems; since Linux 6.13 a change that follows a look at the stamp always gets
// a later time there), else FAT's two seconds, which also covers exFAT and the file systems that
// are not known here.
qint64 timeGranularity(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
#ifdef Q_OS_LINUX
    struct statfs info {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return kCoarseTick;
    switch (info.f_type) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return 0;
    default:
        return kCoarseTick;
    }
#else
    const QString type = QString::fromLatin1(QStorageInfo(folder).fileSystemType()).toLower();
    return type.contains(QLatin1String("fat")) || type == QLatin1String("msdos") ? kCoarseTick : 0;
#endif
}

#ifndef Q_OS_WIN
FileStamp stampOf(const struct stat& status) {
    const auto nanoseconds = [](const timespec& time) {
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = status.st_size;
    stamp.modified = nanoseconds(status.st_mtim);
    stamp.changed = nanoseconds(status.st_ctim);
    stamp.device = status.st_dev;
    stamp.fileNumber = status.st_ino;
    return stamp;
}
#endif

qint64 nowInNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace

FileChanged::FileChanged(const QString& path)
    : Failure(QStringLiteral("\"%1\" was changed outside Quillory since it was read.").arg(path)) {}

bool FileStamp::operator==(const FileStamp& other) const {
    return exists == other.exists && size == other.size && modified == other.modified &&
           changed == other.changed && device == other.device && fileNumber == other.fileNumber;
}

#ifdef Q_OS_WIN
namespace {
// A file time (100 ns since 1601) in nanoseconds since 1970, as the clock counts.
qint64 nanoseconds(const LARGE_INTEGER& time) {
    constexpr qint64 k1601To1970 = 116444736000000000;
    return (time.QuadPart - k1601To1970) * 100;
}
} // namespace
#endif

#ifdef Q_OS_WIN
namespace {
// Qt gives the modification time for the change time on Windows; the file's own handle tells
// both, and which file it is.
FileStamp stampOfHandle(HANDLE handle) {
    FileStamp stamp;
    stamp.exists = true;
    // Which file it is from its id where the file system has one, not from
    // GetFileInformationByHandle, which also reads the volume's label.
    FILE_BASIC_INFO times = {};
    FILE_STANDARD_INFO sizes = {};
    FILE_ID_INFO id = {};
    const bool known =
        ::GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times) &&
        ::GetFileInformationByHandleEx(handle, FileStandardInfo, &sizes, sizeof sizes);
    const bool identified = ::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id);
    if (!known)
        return stamp;
    stamp.size = sizes.EndOfFile.QuadPart;
    stamp.modified = nanoseconds(times.LastWriteTime);
    stamp.changed = nanoseconds(times.ChangeTime);
    if (identified) {
        quint64 low = 0;
        quint64 high = 0;
        std::memcpy(&low, id.FileId.Identifier, sizeof low);
        std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
        stamp.device = id.VolumeSerialNumber;
        // NTFS ids fit in 64 bits; a longer one (ReFS) still tells files apart folded.
        stamp.fileNumber = low ^ high;
    }
    return stamp;
}
} // namespace
#endif

FileStamp fileStamp(const QString& path) {
    FileStamp stamp;
#ifdef Q_OS_WIN
    // Reading attributes takes no part in sharing, so no other program's handle stands in the
    // way.
    HANDLE handle = ::CreateFileW(
        systemPath(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        stamp.exists = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        return stamp;
    }
    stamp = stampOfHandle(handle);
    ::CloseHandle(handle);
#else
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
        stamp = stampOf(status);
#endif
    return stamp;
}

FileStamp fileStampOf(int handle) {
#ifdef Q_OS_WIN
    const auto opened = reinterpret_cast<HANDLE>(::_get_osfhandle(handle));
    return opened == INVALID_HANDLE_VALUE ? FileStamp() : stampOfHandle(opened);
#else
    struct stat status {};
    return ::fstat(handle, &status) == 0 ? stampOf(status) : FileStamp();
#endif
}

bool hasCoarseTimes(const QString& path) {
    return timeGranularity(path) > 0;
}

bool timesMayMissChanges(const QString& path, const FileStamp& stamp) {
    if (!stamp.exists)
        return false;
    const qint64 tick = timeGranularity(path);
    return tick > 0 && stamp.modified > nowInNanoseconds() - tick;
}

bool isUnchanged(const QString& path, FileStamp& stamp) {
    if (fileStamp(path) != stamp)
        return false;
    if (!stamp.digest)
        return true;
    // Whether the tick has passed is asked before the content is read: a change after the read
    // then gets a later time.
    const bool tickPassed = !timesMayMissChanges(path, stamp);
    if (digestOfFile(path) != *stamp.digest)
        return false;
    if (tickPassed)
        stamp.digest.reset();
    return true;
}
