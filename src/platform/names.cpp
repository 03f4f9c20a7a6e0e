#include "platform/names.h"

#include "platform/uppercase.h"

#include <QRegularExpression>

namespace {
const QString kForbidden = QStringLiteral("\\/:*?\"<>|");

bool isReservedDeviceName(const QString& name) {
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]|CONIN\\$|CONOUT\\$)(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name).hasMatch();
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
