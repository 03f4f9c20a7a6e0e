#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

// Every file below a folder with its content, to see that nothing there changed.
inline QMap<QString, QByteArray> snapshot(const QString& folder,
                                          const QString& except = QString()) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!except.isEmpty() && path.startsWith(except))
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(path, file.readAll());
    }
    return files;
}

// A folder outside the program folder that a hostile store points into.
struct Outside {
    Outside() {
        QFile canary(dir.path() + "/canary");
        canary.open(QIODevice::WriteOnly);
        canary.write("alive");
        QFile index(dir.path() + "/Index.txt");
        index.open(QIODevice::WriteOnly);
        index.write("1:outside\r\n");
    }
    QTemporaryDir dir;
};

// What a hostile hand may put where one of the program's files belongs: no plain file.
inline const char* const kPlantedKinds[] = {"pipe",
                                            "socket",
                                            "link to a file outside",
                                            "link to nothing",
                                            "link to a folder",
                                            "link to /dev/zero",
                                            "link to /dev/null"};

// A column "kind" with a row for each of kPlantedKinds, named by it.
inline void addPlantedKindRows() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : kPlantedKinds)
        QTest::newRow(kind) << QString(kind);
}

// Puts one of kPlantedKinds at path; links to outside lead into outside.dir. False when it
// cannot be made here.
inline bool plant(const QString& kind, const QString& path, const Outside& outside) {
    const QByteArray name = QFile::encodeName(path);
    if (kind == "pipe")
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == "socket") {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The socket file stays once its handle is closed.
        const bool bound = handle >= 0 && ::bind(handle, reinterpret_cast<sockaddr*>(&address),
                                                 sizeof address) == 0;
        if (handle >= 0)
            ::close(handle);
        return bound;
    }
    const QMap<QString, QString> targets = {
        {"link to a file outside", outside.dir.path() + "/Index.txt"},
        {"link to nothing", outside.dir.path() + "/missing"},
        {"link to a folder", outside.dir.path()},
        {"link to /dev/zero", "/dev/zero"},
        {"link to /dev/null", "/dev/null"}};
    return QFile::link(targets.value(kind), path);
}
