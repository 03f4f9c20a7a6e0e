#include "store/sync/copynames.h"

#include <QFileInfo>

#include <array>
#include <regex>
#include <string>

namespace {
// One naming: its pattern, and which of its captures hold the original's parts and the copy's
// date, time and device. Captures numbered 0 are absent from the naming. The patterns match the
// name's UTF-8 bytes through the standard library: merges run on a worker thread, where Qt's
// regular expressions leave per-thread state that Qt on Windows frees from another thread (a
// crash as the worker ends).
struct Naming {
    std::regex pattern;
    int stem;
    int extension;
    int date;   // YYYYMMDD or YYYY-MM-DD
    int time;   // HHMMSS
    int device; // who made or kept the other version
};

// The extension is what follows the last dot of the original's name, as the engines take it.
const std::array<Naming, 4>& namings() {
    static const std::array<Naming, 4> all{{
        {std::regex(R"(^(.+)\.sync-conflict-([0-9]{8})-([0-9]{6})(?:-([A-Z0-9]{7}))?(\.[^.]*)?$)"),
         1, 5, 2, 3, 4},
        {std::regex(
             R"(^(.+) \(conflicted copy ([0-9]{4}-[0-9]{2}-[0-9]{2}) ([0-9]{6})\)(\.[^.]*)?$)"),
         1, 4, 2, 3, 0},
        {std::regex(R"(^(.+)_conflict-([0-9]{8})-([0-9]{6})(\.[^.]*)?$)"), 1, 4, 2, 3, 0},
        {std::regex(
             R"(^(.+) \((.+)'s conflicted copy ([0-9]{4}-[0-9]{2}-[0-9]{2})(?: \([0-9]+\)| [0-9]+)?\)(\.[^.]*)?$)"),
         1, 4, 3, 0, 2},
    }};
    return all;
}

QString captured(const std::smatch& match, int group) {
    return group == 0 || !match[group].matched ? QString()
                                               : QString::fromStdString(match[group].str());
}
} // namespace

namespace {
std::optional<ConflictCopy> parseOneCopy(const QString& name) {
    const std::string bytes = name.toStdString();
    for (const Naming& naming : namings()) {
        std::smatch match;
        if (!std::regex_match(bytes, match, naming.pattern))
            continue;
        QString digits = captured(match, naming.date);
        digits.remove(QLatin1Char('-'));
        const QDate date = QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
        const QString clock = captured(match, naming.time);
        const QTime time =
            clock.isEmpty() ? QTime(0, 0) : QTime::fromString(clock, QStringLiteral("HHmmss"));
        // A name whose date or time is none (written by hand, or by an engine gone wrong) is
        // still a copy: its file tells the time instead.
        const QDateTime when =
            date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
        return ConflictCopy{name, captured(match, naming.stem) + captured(match, naming.extension),
                            when, captured(match, naming.device)};
    }
    return std::nullopt;
}
} // namespace

std::optional<ConflictCopy> parseConflictCopy(const QString& name) {
    if (!mayBeConflictCopy(name))
        return std::nullopt;
    std::optional<ConflictCopy> copy = parseOneCopy(name);
    // A copy that itself conflicted gets a copy's name of its own: the file it is a version of
    // is the one the innermost name names. The time and device are those of the last conflict.
    while (copy && mayBeConflictCopy(copy->original)) {
        const std::optional<ConflictCopy> inner = parseOneCopy(copy->original);
        if (!inner)
            break;
        copy->original = inner->original;
        if (!copy->when.isValid())
            copy->when = inner->when;
    }
    return copy;
}

bool isCopyOf(const ConflictCopy& copy, const QString& fileName) {
    if (copy.original == fileName)
        return true;
    // Some engines and hands drop the extension: "Index.sync-conflict-..." for "Index.txt".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && copy.original == QStringView(fileName).left(dot);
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
