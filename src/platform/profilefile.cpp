#include "platform/profilefile.h"

#include "platform/failure.h"
#include "platform/profiletext.h"
#include "platform/safefile.h"

#include <QFileInfo>

namespace {
constexpr qsizetype kMaxValueLength = 2047;

// The section a "[name]" line opens, or a null string for any other line.
QString sectionOf(QStringView trimmedLine) {
    if (!trimmedLine.startsWith(QLatin1Char('[')))
        return {};
    QStringView name = trimmedLine.mid(1);
    const qsizetype close = name.indexOf(QLatin1Char(']'));
    if (close >= 0)
        name = name.left(close);
    QString section = name.trimmed().toString();
    return section.isNull() ? QStringLiteral("") : section;
}

bool sameName(QStringView a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct KeyPlace {
    qsizetype sectionLine = -1; // the "[section]" line, or -1
    qsizetype lastLine = -1;    // the last non-blank line of the section
    qsizetype keyLine = -1;     // the line of the key, or -1
};

KeyPlace findKey(const ProfileText& profile, const QString& section, const QString& key) {
    KeyPlace place;
    bool inSection = false;
    for (qsizetype i = 0; i < profile.size(); ++i) {
        const QStringView line = QStringView(profile.line(i)).trimmed();
        const QString opened = sectionOf(line);
        if (!opened.isNull()) {
            if (inSection)
                break;
            inSection = place.sectionLine < 0 && sameName(opened, section);
            if (inSection)
                place.sectionLine = place.lastLine = i;
            continue;
        }
        if (!inSection || line.isEmpty())
            continue;
        place.lastLine = i;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0 && sameName(line.left(equals).trimmed(), key)) {
            place.keyLine = i;
            break;
        }
    }
    return place;
}

bool hasEnclosingQuotes(QStringView value) {
    return value.size() >= 2 && value.front() == value.back() &&
           (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''));
}

QString unquoted(QStringView value) {
    if (hasEnclosingQuotes(value))
        value = value.mid(1, value.size() - 2);
    return value.left(kMaxValueLength).toString();
}

// The value as it must stand after "=" to read back unchanged: the reader trims blanks and
// drops one pair of enclosing quotes, so a value it would change is put in double quotes.
QString quotedIfNeeded(const QString& value) {
    const bool trimmed = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    if (!trimmed && !hasEnclosingQuotes(value))
        return value;
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// The lines of the file at path; running out of memory while they are made from its bytes is
// reported as for reading them.
ProfileText readProfile(const QString& path) {
    return memoryGuarded(QStringLiteral("read the file"), path,
                         [&] { return ProfileText(readWholeFile(path)); });
}
} // namespace

QString readProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& defaultValue) {
    if (!QFileInfo(path).isFile())
        return defaultValue.left(kMaxValueLength);
    ProfileText profile;
    try {
        profile = readProfile(path);
    } catch (const Failure&) {
        return defaultValue.left(kMaxValueLength);
    }
    const KeyPlace place = findKey(profile, section, key);
    if (place.keyLine < 0)
        return defaultValue.left(kMaxValueLength);
    const QString& line = profile.line(place.keyLine);
    return unquoted(QStringView(line).mid(line.indexOf(QLatin1Char('=')) + 1).trimmed());
}

void writeProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value) {
    const QString assignment = QLatin1Char('=') + quotedIfNeeded(value);
    ProfileText profile;
    if (QFileInfo(path).isFile())
        profile = readProfile(path);
    const KeyPlace place = findKey(profile, section, key);
    if (place.keyLine >= 0) {
        const QString& line = profile.line(place.keyLine);
        profile.replace(place.keyLine,
                        line.left(line.indexOf(QLatin1Char('='))).trimmed() + assignment);
    } else if (place.sectionLine >= 0) {
        profile.insert(place.lastLine + 1, key + assignment);
    } else {
        profile.insert(profile.size(), QLatin1Char('[') + section + QLatin1Char(']'));
        profile.insert(profile.size(), key + assignment);
    }
    writeFileSafely(path, profile.toBytes());
}
