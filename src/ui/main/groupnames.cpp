/*
 * Trims, lower-cases and captions group names by character code alone, so the language set on the
 * computer makes no difference; each function returns a new string and leaves the given one as it
 * is.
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

// "R&D" becomes "R&&D", which a menu shows as "R&D".
QString menuCaption(const QString& name) {
    QString caption = name;
    return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString refusedGroupNameText(const QString& name) {
    // Name and characters go in by a single arg call, so a "%2" inside the name stays text.
    return QStringLiteral("\"%1\" cannot be the name of a group, because each group is kept in a "
                          "folder of its name.\nA group name may not hold the characters %2 or "
                          "control characters, may not begin with a space or end with a dot or a "
                          "space, may not be longer than 255 bytes, and may not be \".\", "
                          "\"..\", \"Index.txt\" or a device name such as CON, NUL, COM1 or LPT1.")
        .arg(name, forbiddenNameCharacters());
}
