#pragma once

#include "platform/programfolder.h"
#include "settings/settings.h"
#include "store/paths.h"
#include "store/state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Default options, the notes folder they name and an empty loaded state, as a first start has
// them.
inline void resetState() {
    resetOptions();
    setNotesPrefix(DefaultDir);
    resetLoadedState();
}

// A fresh program folder per test, with default options and an empty loaded state.
class TestFolder {
public:
    TestFolder() {
        setProgramFolder(dir.path());
        resetState();
    }

    // A native path below the program folder, in the form messages name it.
    QString path(const QString& relative) const {
        return QDir::toNativeSeparators(dir.path() + QLatin1Char('/') + relative);
    }

    // Writes a file below the program folder, creating its folders.
    void write(const QString& relative, const QByteArray& bytes) const {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write test file %s", qPrintable(file));
    }

    QByteArray read(const QString& relative) const {
        QFile in(path(relative));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }

    QTemporaryDir dir;
};
