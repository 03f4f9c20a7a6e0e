#include "platform/names.h"

#include "platform/uppercase.h"

#include <QStringList>

namespace {
const QString kForbidden = QStringLiteral("\\/:*?\"<>|");

// Names are checked on worker threads too, where a regular expression would leave per-thread
// state behind that Qt on Windows frees from another thread (a crash as a worker ends).
bool isReservedDeviceName(const QString& name) {
    static const QStringList reserved = [] {
        QStringList names{QStringLiteral("CON"),    QStringLiteral("PRN"),
                          QStringLiteral("AUX"),    QStringLiteral("NUL"),
                          QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
        for (char digit = '1'; digit <= '9'; ++digit) {
            names.append(QStringLiteral("COM") + QLatin1Char(digit));
            names.append(QStringLiteral("LPT") + QLatin1Char(digit));
        }
        return names;
    }();
    const QString stem = name.section(QLatin1Char('.'), 0, 0);
    return reserved.contains(stem, Qt::CaseInsensitive);
}
} // namespace

FolderNameFault folderNameFault(const QString& name) {
    constexpr qsizetype kLongest = 255;
    if (name.isEmpty())
        return FolderNameFault::Empty;
    if (name.size() > kLongest || name.toUtf8().size() > kLongest)
        return FolderNameFault::TooLong;
    if (name == QLatin1String(".") || name == QLatin1String("..") ||
        name.compare(QLatin1String("Index.txt"), Qt::CaseInsensitive) == 0 ||
        isReservedDeviceName(name))
        return FolderNameFault::Reserved;
    for (const QChar c : name) {
        if (c.unicode() < 32 || c.unicode() == 127 || kForbidden.contains(c))
            return FolderNameFault::ForbiddenCharacter;
    }
    const QChar last = name.back();
    if (name.front() == QLatin1Char(' ') || last == QLatin1Char('.') || last == QLatin1Char(' '))
        return FolderNameFault::SpaceOrDotAtEdge;
    return FolderNameFault::None;
}

bool isPortableFolderName(const QString& name) {
    return folderNameFault(name) == FolderNameFault::None;
}

QString forbiddenNameCharacters() {
    return QStringLiteral("\\ / : * ? \" < > |");
}

bool isNoteId(const QString& id) {
    if (id.isEmpty())
        return false;
    for (const QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString folderKey(const QString& name) {
    // One character to one, as NTFS's table does: "ß" stays "ß", so "straße" and "STRASSE",
    // which every file system keeps apart, are two names.
    return upperCaseCharwise(name.normalized(QString::NormalizationForm_C));
}
