#pragma once

#include "platform/filestamp.h"

#include <QString>

#ifdef Q_OS_WIN
#include <QFile>
#endif

// Reads the plain files of one folder by name, one after another, as a search through many
// note bodies does. Only plain files are read: a name that stands for a link (whatever it
// points to), a folder, a pipe or a device opens nothing, and no open or read waits for a
// writer. On Linux the folder is opened once and each file relative to it, which spares the
// system looking up the whole path for every file.
//
// Nothing is reported: a file that cannot be read is simply not opened. A reader belongs to
// the thread that made it.
class FolderReader {
public:
    // The folder is a native path. A folder that is missing or is itself a link opens no files.
    explicit FolderReader(const QString& folder);
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Opens the plain file of that name in the folder, closing the file opened before; false
    // when there is none to read. The name is one file name, without separators.
    bool open(const QString& name);
    // Reads the next bytes of the open file into data, up to size of them; fewer only at the
    // file's end. -1 when the read fails or no file is open.
    qsizetype read(char* data, qsizetype size);
    void close();
    // The stamp of the open file, taken of the handle itself, so that it is the stamp of what
    // is read; of no file when none is open.
    FileStamp openedStamp() const;
    // The stamp of the plain file of that name, without opening it; of no file when there is
    // no plain file of that name.
    FileStamp stampOf(const QString& name) const;
    // How many names the open file has: a file of more names may be changed through another
    // folder, where a watch of this one sees nothing.
    quint64 openedLinks() const;

private:
#ifdef Q_OS_WIN
    QString m_folder;
    QFile m_file;
#else
    int m_folder = -1;
    int m_file = -1;
    // Of the open file, as it was opened.
    FileStamp m_openedStamp;
    quint64 m_openedLinks = 0;
#endif
};
