#include "store/moverecord.h"

#include "platform/duplicatefile.h"
#include "platform/failure.h"
#include "platform/filestamp.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "platform/textcodec.h"
#include "store/indexfiles.h"
#include "store/paths.h"
#include "store/workrecord.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {
// No group can have a name that starts with a space, so no record is ever taken for one.
const QString kRecordPrefix = QStringLiteral(" moving ");

struct Record {
    QString computer;
    QString source;
    QString target;
    QList<MovedNote> notes;
};

// The record's lines: the computer, the source group, the target group, then one
// "source id:target id" line a note.
QByteArray recordBytes(const Record& record) {
    QByteArray bytes = (record.computer + QStringLiteral("\r\n") + record.source +
                        QStringLiteral("\r\n") + record.target + QStringLiteral("\r\n"))
                           .toUtf8();
    for (const MovedNote& note : record.notes)
        bytes += note.sourceId.toLatin1() + ':' + note.targetId.toLatin1() + "\r\n";
    return bytes;
}

std::optional<Record> readRecord(const QString& path) {
    const QStringList lines =
        decodeUtf8(readWholeFile(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (lines.size() < 3)
        return std::nullopt;
    Record record{lines[0], lines[1], lines[2], {}};
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const QStringList ids = lines[i].split(QLatin1Char(':'));
        if (ids.size() != 2 || !isNoteId(ids[0]) || !isNoteId(ids[1]))
            return std::nullopt;
        record.notes.append({ids[0], ids[1]});
    }
    return record;
}

// Whether two files hold the same bytes: two names of one file do.
bool holdSameContent(const QString& file, const QString& twin) {
    try {
        const FileStamp first = fileStamp(file);
        const FileStamp second = fileStamp(twin);
        if (!first.exists || !second.exists)
            return false;
        if (first.fileNumber != 0 && first.device == second.device &&
            first.fileNumber == second.fileNumber)
            return true;
        return first.size == second.size && readWholeFile(file) == readWholeFile(twin);
    } catch (const Failure&) {
        // A link, a folder or a pipe there is nothing a move leaves.
        return false;
    }
}

// A file the move left that can go, as long as it holds what its twin holds.
struct Leftover {
    QString file;
    QString twin;
};

void removeRecord(MoveRecord& record) {
    // Unsynced: should a power cut undo the removal, it may have undone the deletions of the
    // sources too, and the next start finds the record to delete them again. The lock goes
    // last, so that no other program finds the record unlocked while it is still to be done.
    QFile::remove(record.path);
    record.lock.release();
}

bool settle(const Record& record, MoveRecord& held) {
    QSet<QString> sourceIds;
    QSet<QString> targetIds;
    for (const MovedNote& note : record.notes) {
        sourceIds.insert(note.sourceId);
        targetIds.insert(note.targetId);
    }
    // The source group is the one on screen, and may be large: only the record's rows are kept.
    QHash<QString, QString> sourceTitles;
    ForEachNoteRow(record.source, [&](const QString& id, const QString& title) {
        if (sourceIds.contains(id))
            sourceTitles.insert(id, title);
    });
    FileStamp targetStamp;
    NArray targetRows = ReadNotesIndex(record.target, &targetStamp);
    QHash<QString, int> targetRowOf;
    for (qsizetype row = 0; row < targetRows.size(); ++row) {
        const QString id = targetRows.id(row).toString();
        if (targetIds.contains(id))
            targetRowOf.insert(id, int(row));
    }

    QList<int> undone;
    QList<Leftover> leftovers;
    for (const MovedNote& note : record.notes) {
        const QString sourceFile = nativePath(noteBodyPath(record.source, note.sourceId));
        const QString targetFile = nativePath(noteBodyPath(record.target, note.targetId));
        QFile::remove(partialCopyPath(targetFile));
        const auto sourceTitle = sourceTitles.constFind(note.sourceId);
        const auto targetRow = targetRowOf.constFind(note.targetId);
        const bool inSource = sourceTitle != sourceTitles.cend();
        const bool inTarget = targetRow != targetRowOf.cend();
        if (inSource && inTarget) {
            // Cut short between the two index writes, or kept in its group because its source
            // could not go: the note stays where it was.
            if (targetRows.title(*targetRow) == *sourceTitle) {
                undone.append(*targetRow);
                leftovers.append({targetFile, sourceFile});
            }
        } else if (inTarget) {
            leftovers.append({sourceFile, targetFile});
        } else if (inSource) {
            leftovers.append({targetFile, sourceFile});
        }
    }
    if (!undone.isEmpty()) {
        std::sort(undone.begin(), undone.end());
        targetRows.removeRows(undone);
        WriteNotesIndex(record.target, targetRows, &targetStamp);
    }
    bool settled = true;
    for (const Leftover& leftover : std::as_const(leftovers)) {
        if (holdSameContent(leftover.file, leftover.twin) && !QFile::remove(leftover.file))
            settled = false;
    }
    if (settled)
        removeRecord(held);
    return settled;
}
} // namespace

MoveRecord WriteMoveRecord(const QString& source, const QString& target,
                           const QList<MovedNote>& notes) {
    MoveRecord record;
    record.path = nativePath(
        notesFolder() + kRecordPrefix +
        QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0'));
    const QByteArray bytes = recordBytes({thisComputer(), source, target, notes});
    record.lock = writeFileLocked(record.path, [&](const PutBytes& put) { put(bytes); });
    return record;
}

void RemoveMoveRecord(MoveRecord& record) {
    removeRecord(record);
}

bool SettleMove(MoveRecord& record) {
    const std::optional<Record> read = readRecord(record.path);
    return read && settle(*read, record);
}

void SettleCutShortMoves() {
    const QString folder = nativePath(notesFolder());
    const QStringList names = QDir(folder).entryList({kRecordPrefix + QLatin1Char('*')},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        MoveRecord held{QDir(folder).filePath(name), {}};
        std::optional<HeldLock> lock = HeldLock::tryAt(held.path);
        if (!lock)
            continue;
        held.lock = std::move(*lock);
        try {
            const std::optional<Record> record = readRecord(held.path);
            if (record && record->computer == thisComputer())
                settle(*record, held);
        } catch (const Failure&) {
            // Tried again at the next start.
        }
    }
}
