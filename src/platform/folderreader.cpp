/*
 * Opens, reads and stamps the files of one folder, in two implementations chosen at compile time.
 * On Windows a full path is built for each name and a QFile holds the open file; elsewhere a
 * folder descriptor is kept and names are looked up relative to it. read(), openedStamp() and
 * openedLinks() work on the file that a successful open() left, until close() or the next open().
 * stampOf() goes by name and leaves the open file alone.
 */
#include "platform/folderreader.h"

#ifdef Q_OS_WIN
#include "platform/failure.h"
#include "platform/plainfile.h"
#include "platform/sharedread.h"

#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

FolderReader::FolderReader(const QString& folder) : m_folder(folder) {}

FolderReader::~FolderReader() = default;

bool FolderReader::open(const QString& name) {
    close();
    const QString path = m_folder + QLatin1Char('/') + name;
    try {
        if (!isPlainFile(QStringLiteral("read"), path))
            return false;
    } catch (const Failure&) {
        // A Failure thrown by the check counts as no file to read, so the caller sees only false.
        return false;
    }
    return openSharedForReading(m_file, path).isEmpty();
}

qsizetype FolderReader::read(char* data, qsizetype size) {
    qsizetype done = 0;
    // One read may give fewer bytes than asked for, so the loop goes on until size is reached or a
    // read gives 0: with size 100 and reads of 60, 30 and 0 the result is 90.
    while (done < size) {
        const qint64 got = m_file.read(data + done, size - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void FolderReader::close() {
    m_file.close();
}

FileStamp FolderReader::openedStamp() const {
    return m_file.isOpen() ? fileStampOf(m_file.handle()) : FileStamp();
}

FileStamp FolderReader::stampOf(const QString& name) const {
    return fileStamp(m_folder + QLatin1Char('/') + name);
}

quint64 FolderReader::openedLinks() const {
    FILE_STANDARD_INFO names = {};
    const auto handle =
        m_file.isOpen() ? reinterpret_cast<HANDLE>(::_get_osfhandle(m_file.handle())) : nullptr;
    // Where the count is not known, the file is taken for one that may have more names.
    if (!handle || handle == INVALID_HANDLE_VALUE ||
        !::GetFileInformationByHandleEx(handle, FileStandardInfo, &names, sizeof names))
        return 2;
    return names.NumberOfLinks;
}

#else

namespace {
qint64 nanoseconds(const struct timespec& time) {
    // The seconds are widened before the multiplication, so that a 32-bit time_t cannot overflow:
    // 2 s and 5 ns give 2000000005.
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileStamp stampOfInfo(const struct stat& info) {
    FileStamp stamp;
    if (!S_ISREG(info.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(info.st_size);
    stamp.modified = nanoseconds(info.st_mtim);
    stamp.changed = nanoseconds(info.st_ctim);
    stamp.device = quint64(info.st_dev);
    stamp.fileNumber = quint64(info.st_ino);
    return stamp;
}
} // namespace

FolderReader::FolderReader(const QString& folder)
    : m_folder(::open(QFile::encodeName(folder).constData(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}

FolderReader::~FolderReader() {
    close();
    if (m_folder >= 0)
        ::close(m_folder);
}

bool FolderReader::open(const QString& name) {
    close();
    if (m_folder < 0)
        return false;
    const QByteArray file = QFile::encodeName(name);
    // Looked at before it is opened, since opening a device may already do something; and
    // looked at again once open, since something else may stand there by then.
    struct stat info;
    if (::fstatat(m_folder, file.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return false;
    // If a pipe or a link took the name since the look above, O_NONBLOCK keeps the open from
    // waiting for a writer and O_NOFOLLOW makes it fail.
    m_file = ::openat(m_folder, file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_file < 0)
        return false;
    if (::fstat(m_file, &info) != 0 || !S_ISREG(info.st_mode)) {
        close();
        return false;
    }
    // Stamp and link count come from the same fstat of the descriptor, so they belong together
    // even if the name is replaced afterwards.
    m_openedStamp = stampOfInfo(info);
    m_openedLinks = quint64(info.st_nlink);
    return true;
}

qsizetype FolderReader::read(char* data, qsizetype size) {
    if (m_file < 0)
        return -1;
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::read(m_file, data + done, size_t(size - done));
        // A signal came before any byte was read; done is unchanged, so the same read is tried
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void FolderReader::close() {
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
}

FileStamp FolderReader::openedStamp() const {
    // close() leaves the old stamp in its field, so the descriptor decides whether it still
    // counts.
    return m_file < 0 ? FileStamp() : m_openedStamp;
}

FileStamp FolderReader::stampOf(const QString& name) const {
    struct stat info;
    if (m_folder < 0 ||
        ::fstatat(m_folder, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return stampOfInfo(info);
}

quint64 FolderReader::openedLinks() const {
    return m_file < 0 ? 0 : m_openedLinks;
}

#endif
