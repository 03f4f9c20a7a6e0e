#pragma once

// Shared by the fuzz targets and by their corpus replay. A broken invariant aborts, which
// libFuzzer reports as a crash with the input that caused it and the replay as a failed test.

#include "platform/programfolder.h"
#include "store/paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void fuzzFailure(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzzFailure(__FILE__, __LINE__, #condition);                                           \
    } while (false)

// Shows a string with every non-printable unit escaped, for the message of a failed check.
inline QByteArray escaped(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F && u != '\\')
            out.append(char(u));
        else
            out.append(QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')).toLatin1());
    }
    return out;
}

inline QByteArray escaped(const QStringList& fields) {
    QByteArray out("[");
    for (qsizetype i = 0; i < fields.size(); ++i)
        out.append(i ? ", \"" : "\"").append(escaped(fields[i])).append('"');
    return out.append(']');
}

// The one program folder of a fuzz run, made on first use and removed at exit. Every input
// reuses the same few files in it, so the folder does not grow with the number of inputs.
inline const QString& fuzzFolder() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-fuzz-XXXXXX"));
    static const QString path = [] {
        if (!dir.isValid()) {
            std::fprintf(stderr, "cannot make a temporary folder: %s\n",
                         qPrintable(dir.errorString()));
            std::abort();
        }
        return dir.path();
    }();
    return path;
}

// Makes the fuzz folder the program folder, with the notes folder Notes\ holding the group
// Default, once; true when that folder exists.
inline bool fuzzStoreReady() {
    static const bool ready = [] {
        setProgramFolder(fuzzFolder());
        setNotesPrefix(QStringLiteral("Notes\\"));
        return QDir().mkpath(fuzzFolder() + QStringLiteral("/Notes/Default"));
    }();
    return ready;
}

// Writes bytes to a file below the fuzz folder, creating its folders; a plain write, since
// the file is only the input of the code under test.
inline void putFile(const QString& relative, const char* data, qsizetype size) {
    const QString path = fuzzFolder() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data, size) != size) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

inline QByteArray getFile(const QString& relative) {
    QFile in(fuzzFolder() + QLatin1Char('/') + relative);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(in.fileName()));
        std::abort();
    }
    return in.readAll();
}
