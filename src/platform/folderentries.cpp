/*
 * Keeps the place in a folder's listing inside a private Handle, so that each call of next() goes
 * on where the last one stopped. The Handle holds a QDirIterator on Windows and a directory stream
 * elsewhere. In both builds mayMatch sees the bytes of a name before onName sees the name.
 */
#include "platform/folderentries.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QDirIterator>
#else
#include <cstring>
#include <dirent.h>
#endif

#ifdef Q_OS_WIN
struct FolderEntries::Handle {
    explicit Handle(const QString& folder)
        : entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) {}
    QDirIterator entries;
};

FolderEntries::FolderEntries(const QString& folder) : handle(std::make_unique<Handle>(folder)) {}

FolderEntries::~FolderEntries() = default;

bool FolderEntries::next(int count, const QuickTest& mayMatch,
                         const std::function<void(const QString&)>& onName) {
    for (int i = 0; i < count; ++i) {
        if (!handle->entries.hasNext())
            return false;
        handle->entries.next();
        const QString name = handle->entries.fileName();
        const QByteArray utf8 = name.toUtf8();
        if (mayMatch(utf8.constData(), size_t(utf8.size())))
            onName(name);
    }
    return handle->entries.hasNext();
}
#else
struct FolderEntries::Handle {
    explicit Handle(const QString& folder) : folder(::opendir(QFile::encodeName(folder))) {}
    ~Handle() {
        if (folder)
            ::closedir(folder);
    }
    DIR* folder;
};

FolderEntries::FolderEntries(const QString& folder) : handle(std::make_unique<Handle>(folder)) {}

FolderEntries::~FolderEntries() = default;

bool FolderEntries::next(int count, const QuickTest& mayMatch,
                         const std::function<void(const QString&)>& onName) {
    if (!handle->folder)
        return false;
    for (int i = 0; i < count; ++i) {
        const dirent* entry = ::readdir(handle->folder);
        if (!entry)
            return false;
        const char* name = entry->d_name;
        // The two dot entries use up turns of the count: a slice of 100 that meets both tests at
        // most 98 names.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const size_t size = std::strlen(name);
        // The test gets the bytes as readdir gave them, so a name that fails it costs no QString.
        if (mayMatch(name, size))
            onName(QFile::decodeName(QByteArray(name, qsizetype(size))));
    }
    // The count ran out here, not the listing. Its end shows only when readdir gives null, so a
    // later call may hand out nothing and return false.
    return true;
}
#endif
