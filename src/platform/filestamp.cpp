#include "platform/filestamp.h"

#ifdef Q_OS_WIN
#include <QDateTime>
#include <QFileInfo>
#else
#include <QFile>
#include <sys/stat.h>
#endif

bool FileStamp::operator==(const FileStamp& other) const {
    return exists == other.exists && size == other.size && modified == other.modified &&
           changed == other.changed && device == other.device && fileNumber == other.fileNumber;
}

FileStamp fileStamp(const QString& path) {
    FileStamp stamp;
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modified = info.lastModified().toMSecsSinceEpoch() * 1000000;
    stamp.changed = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
#else
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return stamp;
    const auto nanoseconds = [](const timespec& time) {
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    stamp.exists = true;
    stamp.size = status.st_size;
    stamp.modified = nanoseconds(status.st_mtim);
    stamp.changed = nanoseconds(status.st_ctim);
    stamp.device = status.st_dev;
    stamp.fileNumber = status.st_ino;
#endif
    return stamp;
}
