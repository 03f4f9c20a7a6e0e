/*
 * Cleans a typed name, folds its case, escapes it for a menu and words the refusal of one that
 * cannot be a folder, each function working on its argument alone.
 */
#include "ui/main/groupnames.h"

#include "platform/names.h"

QString trimmedName(const QString& name) {
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && name[start].unicode() <= 32)
        ++start;
    while (end > start && name[end - 1].unicode() <= 32)
        --end;
    // For two spaces, "a b" and a tab, start stops at 2 and end at 5, so mid(2, 3) gives "a b"; a
    // name of blanks alone comes out empty.
    return name.mid(start, end - start);
}

QString asciiLower(const QString& name) {
    QString lower = name;
    for (QChar& c : lower) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return lower;
}

// Qt takes a single & as the mark of an access key: "R&D" becomes "R&&D", which the menu shows as
// "R&D".
QString menuCaption(const QString& name) {
    QString caption = name;
    return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString refusedGroupNameText(const QString& name) {
    switch (folderNameFault(name)) {
    case FolderNameFault::TooLong:
        return QStringLiteral("This group name is too long. Choose a shorter one.");
    case FolderNameFault::Reserved:
        return QStringLiteral("\"%1\" is a reserved name and cannot be a group name.").arg(name);
    case FolderNameFault::ForbiddenCharacter:
        return QStringLiteral("A group name cannot hold %1 or control characters.")
            .arg(forbiddenNameCharacters());
    case FolderNameFault::SpaceOrDotAtEdge:
        return QStringLiteral("A group name cannot begin with a space or end with a dot or a "
                              "space.");
    // No rule to name for these two, so they get the general sentence below.
    case FolderNameFault::Empty:
    case FolderNameFault::None:
        break;
    }
    return QStringLiteral("\"%1\" cannot be a group name.").arg(name);
}
