/*
 * Picks the id for a new note by reading the listed ids as 64-bit numbers. The usual case looks at
 * the last row alone and probes one file name; a search above the largest id runs when that
 * candidate is taken. Digits are parsed in one place, which rejects signs, spaces and overflow, so
 * the other functions compare numbers instead of text.
 */
#include "store/noteids.h"

#include "platform/failure.h"
#include "platform/filestamp.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "store/paths.h"

#include <limits>
#include <optional>

namespace {
// Zero stands for "no number" in largestNoteId, so a row with id "0" or "abc" does not raise the
// result.
constexpr quint64 kNoId = 0;

// The value of an id made of decimal digits, if it has one that fits.
std::optional<quint64> idValue(QStringView id) {
    if (id.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar digit : id) {
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return std::nullopt;
        const quint64 next = value * 10 + (digit.unicode() - '0');
        // Two checks, since either step can wrap around. For 18446744073709551616 the value before
        // the last digit passes the first check, but adding the 6 wraps to 0, which is less than
        // value * 10.
        if (value > std::numeric_limits<quint64>::max() / 10 || next < value * 10)
            return std::nullopt;
        value = next;
    }
    return value;
}

bool isListed(const NArray& rows, quint64 id) {
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // Compares values, not text: "007" counts as 7, and an id without a value matches nothing.
        if (idValue(rows.id(row)) == id)
            return true;
    }
    return false;
}

// Whether anything, even a link or a folder, already has the id's name in the group's folder.
bool hasFileNamed(const QString& group, quint64 id) {
    return !group.isEmpty() &&
           fileStamp(nativePath(noteBodyPath(group, QString::number(id)))).exists;
}

// An id as a message quotes it: a hand-edited index may hold one of any length.
QString quotedId(QStringView id) {
    constexpr qsizetype kQuoted = 24;
    if (id.size() <= kQuoted)
        return QStringLiteral("\"%1\"").arg(id);
    return QStringLiteral("\"%1...\" (%2 characters)")
        .arg(id.first(kQuoted).toString(), QString::number(id.size()));
}

// Why no id can follow the last one.
QString lastIdReason(QStringView last) {
    // idValue gives nothing both for text that is no number and for a number that is too large;
    // this test decides which of the two the message names.
    if (!isNoteId(last.toString()))
        return QStringLiteral("the last note id, %1, is not a number").arg(quotedId(last));
    return QStringLiteral("the last note id, %1, is too large for another to follow it: note ids "
                          "go up to %2")
        .arg(quotedId(last), QString::number(std::numeric_limits<quint64>::max()));
}

[[noreturn]] void failNoId(const QString& group, const QString& reason) {
    const QString index = group.isEmpty()
                              ? QString()
                              : QStringLiteral(" in \"%1\"").arg(nativePath(groupIndexPath(group)));
    throw Failure(QStringLiteral("Cannot give the note a new id%1: %2.").arg(index, reason));
}
} // namespace

quint64 largestNoteId(const NArray& rows) {
    quint64 largest = kNoId;
    for (qsizetype row = 0; row < rows.size(); ++row)
        largest = std::max(largest, idValue(rows.id(row)).value_or(kNoId));
    return largest;
}

QString NextNoteId(const NArray& rows, const QString& group, quint64 largest) {
    quint64 next = 1;
    if (!rows.isEmpty()) {
        const QStringView last = rows.id(rows.size() - 1);
        const std::optional<quint64> value = idValue(last);
        if (!value || *value == std::numeric_limits<quint64>::max())
            failNoId(group, lastIdReason(last));
        next = *value + 1;
    }
    // A candidate above largest cannot be listed, which spares the scan of the rows: ids 1, 2, 3
    // give 4 at once. With 3, 1, 2 the candidate 3 is listed, and the search below starts at 4.
    // This relies on largest being no smaller than any id in rows.
    if ((next > largest || !isListed(rows, next)) && !hasFileNamed(group, next))
        return QString::number(next);
    // Adding one to the largest 64-bit number wraps to 0, which ends the search, also when largest
    // itself is that number.
    for (next = largest + 1; next != 0; ++next) {
        if (!hasFileNamed(group, next))
            return QString::number(next);
    }
    failNoId(group, QStringLiteral("every larger id is taken"));
}

QString NextNoteId(const NArray& rows, const QString& group) {
    return NextNoteId(rows, group, largestNoteId(rows));
}
