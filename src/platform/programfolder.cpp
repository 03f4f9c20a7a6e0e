#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& chosenFolder() {
    static QString folder;
    return folder;
}
} // namespace

QString programFolder() {
    const QString& chosen = chosenFolder();
    const QString folder = chosen.isEmpty() ? QCoreApplication::applicationDirPath() : chosen;
#ifdef Q_OS_WIN
    // Qt gives "C:/Quillory": the paths built from it are to read as the system writes them.
    return QDir::toNativeSeparators(folder) + QLatin1Char('\\');
#else
    return folder + QLatin1Char('\\');
#endif
}

void setProgramFolder(const QString& folder) {
    chosenFolder() = folder;
}

QString nativePath(const QString& path) {
#ifdef Q_OS_WIN
    // A "/" may come in through DefaultDir or a path Qt gave.
    return QDir::toNativeSeparators(path);
#else
    QString native = path;
    return native.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
}
