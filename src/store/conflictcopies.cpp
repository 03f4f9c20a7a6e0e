#include "store/conflictcopies.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <array>

namespace {
// One naming: its pattern, and which of its captures hold the original's parts and the copy's
// date, time and device. Captures numbered 0 are absent from the naming.
struct Naming {
    QRegularExpression pattern;
    int stem;
    int extension;
    int date;   // YYYYMMDD or YYYY-MM-DD
    int time;   // HHMMSS
    int device; // who made or kept the other version
};

// The extension is what follows the last dot of the original's name, as the engines take it.
const std::array<Naming, 4>& namings() {
    static const std::array<Naming, 4> all{{
        {QRegularExpression(QStringLiteral(
             R"(^(.+)\.sync-conflict-(\d{8})-(\d{6})(?:-([A-Z0-9]{7}))?(\.[^.]*)?$)")),
         1, 5, 2, 3, 4},
        {QRegularExpression(
             QStringLiteral(R"(^(.+) \(conflicted copy (\d{4}-\d{2}-\d{2}) (\d{6})\)(\.[^.]*)?$)")),
         1, 4, 2, 3, 0},
        {QRegularExpression(QStringLiteral(R"(^(.+)_conflict-(\d{8})-(\d{6})(\.[^.]*)?$)")), 1, 4,
         2, 3, 0},
        {QRegularExpression(QStringLiteral(
             R"(^(.+) \((.+)'s conflicted copy (\d{4}-\d{2}-\d{2})(?: \(\d+\)| \d+)?\)(\.[^.]*)?$)")),
         1, 4, 3, 0, 2},
    }};
    return all;
}

QString captured(const QRegularExpressionMatch& match, int group) {
    return group == 0 ? QString() : match.captured(group);
}
} // namespace

std::optional<ConflictCopy> parseConflictCopy(const QString& name) {
    if (!mayBeConflictCopy(name))
        return std::nullopt;
    for (const Naming& naming : namings()) {
        const QRegularExpressionMatch match = naming.pattern.match(name);
        if (!match.hasMatch())
            continue;
        QString digits = match.captured(naming.date);
        digits.remove(QLatin1Char('-'));
        const QDate date = QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
        const QString clock = captured(match, naming.time);
        const QTime time =
            clock.isEmpty() ? QTime(0, 0) : QTime::fromString(clock, QStringLiteral("HHmmss"));
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        return ConflictCopy{name, match.captured(naming.stem) + captured(match, naming.extension),
                            QDateTime(date, time, Qt::UTC), captured(match, naming.device)};
    }
    return std::nullopt;
}

bool isCopyFile(const QString& path, QString* reason) {
    const QFileInfo info(path);
    if (info.isSymLink())
        *reason = QStringLiteral("it is a link");
    else if (info.isDir())
        *reason = QStringLiteral("it is a folder");
    else if (info.exists() && !info.isFile())
        *reason = QStringLiteral("it is not a plain file");
    return info.isFile() && !info.isSymLink();
}
