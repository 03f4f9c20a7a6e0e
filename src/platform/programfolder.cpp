/*
 * Answers where the program's folder is, with an optional override, and converts "\" paths to
 * native ones.
 */
#include "platform/programfolder.h"

#include <QCoreApplication>

namespace {
QString& chosenFolder() {
    static QString folder;
    return folder;
}
} // namespace

QString programFolder() {
    const QString& chosen = chosenFolder();
    // An empty override selects the executable's folder; "\" is always appended, so overrides come
    // without one.
    return (chosen.isEmpty() ? QCoreApplication::applicationDirPath() : chosen) + QLatin1Char('\\');
}

void setProgramFolder(const QString& folder) { chosenFolder() = folder; }

QString nativePath(const QString& path) {
#ifdef Q_OS_WIN
    return path;
#else
    QString native = path;
    return native.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
}
