#include "store/trash.h"

#include "platform/failure.h"
#include "platform/movefile.h"
#include "platform/newfile.h"
#include "platform/plainfile.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "store/indexfiles.h"
#include "store/keptfiles.h"
#include "store/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <optional>

namespace {
const QString kKind = QStringLiteral("Quillory trash 1");
// The most records of one delete that are synced one by one.
constexpr qsizetype kSyncedEach = 4;
const QStringList kRequired{QStringLiteral("group"), QStringLiteral("id"), QStringLiteral("title"),
                            QStringLiteral("deleted")};

// The native trash folder, made when make says so; throws a Failure when it is a link.
QString nativeTrashFolder(bool make = false) {
    return keptFolder({QStringLiteral(" trash")}, make);
}

QString fileIn(const QString& folder, const QString& name) {
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
}

// The trash's entries as list gives them; none where its folder is a link to another place.
KeptListing listTrash(KeptListing (*list)(const QString& folder)) {
    try {
        return list(nativeTrashFolder());
    } catch (const Failure&) {
        return {};
    }
}

KeptListing listWithRecords(const QString& folder) {
    return listKeptEntries(folder, kKind, kRequired);
}

// A note on its way into the trash: its record is written, its body not moved yet.
struct Pending {
    qsizetype note;
    QString body; // native
    QString entry;
};

// Whether a record's "from" names a file directly in a folder of the program's own in the
// notes folder (its name starts with a space, which no group's can), and nothing elsewhere.
bool isAsideFile(const QString& from) {
    static const QRegularExpression aside(QStringLiteral("^ [^\\\\/]+\\\\[^\\\\/]+$"));
    const QString name = from.section(QLatin1Char('\\'), 1);
    return aside.match(from).hasMatch() && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// folder is the trash folder's native path, found once for all the entries of a listing.
TrashEntry trashEntryOf(const QString& folder, const KeptEntry& kept) {
    TrashEntry entry;
    entry.name = kept.name;
    entry.fault = kept.fault;
    entry.bodyPath = fileIn(folder, kept.name);
    entry.deleted = kept.kept;
    return entry;
}

// What the record of an entry read tells of it: all of it when whole, and what it holds of a
// record that lacks a field (a body of a group whose removal was cut short has a title, no
// group), so that the user can tell what it is.
void takeRecord(TrashEntry& entry, const KeptEntry& kept) {
    entry.fault = kept.fault;
    entry.group = kept.fields.value(QStringLiteral("group"));
    entry.id = kept.fields.value(QStringLiteral("id"));
    entry.title = kept.fields.value(QStringLiteral("title"));
    entry.computer = kept.fields.value(QStringLiteral("computer"));
    const QDateTime deleted = parseRecordTime(kept.fields.value(QStringLiteral("deleted")));
    if (deleted.isValid())
        entry.deleted = deleted;
}

// The entries that hold a body, as listed.
TrashListing trashListingOf(const QString& folder, const KeptListing& kept) {
    TrashListing listing;
    listing.foreign = kept.foreign;
    listing.entries.reserve(kept.entries.size());
    for (const KeptEntry& entry : kept.entries) {
        if (!entry.hasFile)
            continue;
        listing.entries.append(trashEntryOf(folder, entry));
        takeRecord(listing.entries.back(), entry);
    }
    return listing;
}

KeptEntry keptEntryOf(const TrashEntry& entry) {
    KeptEntry kept;
    kept.name = entry.name;
    return kept;
}

QStringList removeEntriesIn(const QString& folder, const QList<KeptEntry>& entries) {
    QStringList reasons;
    for (const KeptEntry& entry : entries) {
        if (const QString reason = removeKeptEntry(folder, entry); !reason.isEmpty())
            reasons.append(reason);
    }
    return reasons;
}

QStringList removeEntries(const QList<KeptEntry>& entries) {
    try {
        return removeEntriesIn(nativeTrashFolder(), entries);
    } catch (const Failure& failure) {
        return {failure.text()};
    }
}
} // namespace

QString trashFolder() {
    return notesFolder() + QStringLiteral(" trash");
}

QList<TrashedBody> TrashNotes(const QString& group, const QList<NoteToTrash>& notes,
                              const QDateTime& now, const TrashSteps& steps) {
    const QString folder = nativeTrashFolder(true);
    QList<TrashedBody> outcomes;
    QList<Pending> pending;
    // A few records are synced each and their folder once: a sync of the whole file system
    // costs a delete of one note 20 ms while other programs write.
    const bool syncEach = notes.size() <= kSyncedEach;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        outcomes.append({notes[i].id, TrashedBody::Outcome::Stayed, {}});
        try {
            const QString name = notes[i].file.isEmpty() ? notes[i].id : notes[i].file;
            QString body;
            RecordFields fields{{QStringLiteral("id"), notes[i].id},
                                {QStringLiteral("title"), notes[i].title},
                                {QStringLiteral("deleted"), recordTime(now)},
                                {QStringLiteral("computer"), QSysInfo::machineHostName()}};
            if (!group.isEmpty()) {
                fields.insert(QStringLiteral("group"), group);
                body = nativePath(notes[i].file.isEmpty() ? noteBodyPath(group, notes[i].id)
                                                          : groupFolderPath(group) + name);
            }
            QString movesFrom = body;
            if (!steps.setAside.isEmpty()) {
                const QString from = steps.setAside + QLatin1Char('\\') + name;
                fields.insert(QStringLiteral("from"), from);
                movesFrom = nativePath(notesFolder() + from);
                if (!steps.letGo)
                    body = movesFrom; // the folder is aside already
            }
            if (!isPlainFile(QStringLiteral("Cannot delete file"), body)) {
                outcomes[i].outcome = TrashedBody::Outcome::Missing;
                continue;
            }
            const QString entry = newEntryName(now);
            writeNewFile(fileIn(folder, recordName(entry)), recordBytes(kKind, fields),
                         syncEach ? NewFileSync::Now : NewFileSync::Later);
            pending.append({i, movesFrom, entry});
        } catch (const Failure& failure) {
            outcomes[i].reason = failure.text();
        }
    }
    const auto forgetRecords = [&] {
        for (const Pending& note : std::as_const(pending))
            QFile::remove(fileIn(folder, recordName(note.entry)));
    };
    try {
        if (!pending.isEmpty() && syncEach)
            syncFolder(folder);
        else if (!pending.isEmpty())
            syncFileSystem(folder);
        if (steps.letGo) {
            QList<TrashedBody> mayGo = outcomes;
            for (const Pending& note : std::as_const(pending))
                mayGo[note.note].outcome = TrashedBody::Outcome::Trashed;
            steps.letGo(mayGo);
        }
    } catch (...) {
        forgetRecords();
        throw;
    }
    if (pending.isEmpty())
        return outcomes;
    for (const Pending& note : std::as_const(pending)) {
        try {
            moveFileWithoutReplacing(note.body, fileIn(folder, note.entry));
            outcomes[note.note].outcome = TrashedBody::Outcome::Trashed;
            outcomes[note.note].entry = note.entry;
        } catch (const Failure& failure) {
            // A file of a folder set aside keeps its record, which the next start tries again:
            // its group no longer lists it.
            if (steps.setAside.isEmpty())
                QFile::remove(fileIn(folder, recordName(note.entry)));
            outcomes[note.note].reason = failure.text();
        }
        if (steps.moved)
            steps.moved();
    }
    try {
        syncFolder(folder);
    } catch (const Failure&) {
        // The bodies have moved and their notes must leave the index all the same; the renames
        // are the file system's to keep now, beside records that are durable already.
    }
    return outcomes;
}

QStringList SettleCutShortDeletes() {
    QString folder;
    try {
        folder = nativeTrashFolder();
    } catch (const Failure& failure) {
        return {failure.text()};
    }
    QStringList reasons;
    KeptRecordReader records(folder, kKind, kRequired);
    // The ids each group lists, read once a group; none for a group whose index does not read,
    // whose bodies then stay where they are.
    QHash<QString, std::optional<QSet<QString>>> listedIds;
    const auto listedIn = [&](const QString& group) -> const std::optional<QSet<QString>>& {
        auto found = listedIds.find(group);
        if (found != listedIds.end())
            return *found;
        QSet<QString> ids;
        try {
            ForEachNoteRow(group, [&](const QString& id, const QString&) { ids.insert(id); });
        } catch (const Failure&) {
            return *listedIds.insert(group, std::nullopt);
        }
        return *listedIds.insert(group, ids);
    };
    for (KeptEntry& entry : listKeptNames(folder).entries) {
        if (entry.hasFile || !entry.hasRecord)
            continue;
        records.read(entry);
        if (!entry.fault.isEmpty())
            continue;
        const QString group = entry.fields.value(QStringLiteral("group"));
        const QString id = entry.fields.value(QStringLiteral("id"));
        const QString from = entry.fields.value(QStringLiteral("from"));
        try {
            if (!from.isEmpty()) {
                // The group's folder was set aside and unlisted: whatever of it is there goes.
                const QString body = nativePath(notesFolder() + from);
                if (isAsideFile(from) && isPlainFile(QStringLiteral("Cannot delete file"), body))
                    moveFileWithoutReplacing(body, fileIn(folder, entry.name));
                continue;
            }
            const QString body = nativePath(noteBodyPath(group, id));
            if (!isPlainFile(QStringLiteral("Cannot delete file"), body))
                continue;
            const std::optional<QSet<QString>>& listed = listedIn(group);
            if (listed && !listed->contains(id))
                moveFileWithoutReplacing(body, fileIn(folder, entry.name));
        } catch (const Failure& failure) {
            reasons.append(failure.text());
        }
    }
    return reasons;
}

TrashListing ListTrash() {
    return trashListingOf(nativePath(trashFolder()), listTrash(listWithRecords));
}

TrashListing ListTrashNames() {
    return trashListingOf(nativePath(trashFolder()), listTrash(listKeptNames));
}

// A trash folder that is a link gives no listing, so that nothing is read through it either.
TrashRecordReader::TrashRecordReader() : m_records(nativePath(trashFolder()), kKind, kRequired) {}

void TrashRecordReader::read(TrashEntry& entry) {
    if (!entry.fault.isEmpty())
        return; // its record is missing
    KeptEntry kept = keptEntryOf(entry);
    kept.hasRecord = true;
    m_records.read(kept);
    takeRecord(entry, kept);
}

QString RestoreFromTrash(const TrashEntry& entry, const QString& group, const QString& id,
                         const std::function<void()>& list) {
    const QString folder = nativeTrashFolder();
    const QString body = fileIn(folder, entry.name);
    QString target = nativePath(noteBodyPath(group, id));
    if (!isPlainFile(QStringLiteral("Cannot restore file"), body))
        fail(QStringLiteral("Cannot restore file"), body,
             QStringLiteral("It is no longer in the trash"));
    moveFileWithoutReplacing(body, target);
    if (list) {
        try {
            list();
        } catch (...) {
            try {
                moveFileWithoutReplacing(target, body);
            } catch (const Failure&) {
                // Then the body stays in its group, unlisted, where the next start finds it.
            }
            throw;
        }
    }
    // Should the record stay (a kill, a file another program holds), it is a record without its
    // body, which the trash passes over and expires in its time.
    QFile::remove(fileIn(folder, recordName(entry.name)));
    return target;
}

QStringList EmptyTrash(const QList<TrashEntry>& entries) {
    QList<KeptEntry> kept;
    for (const TrashEntry& entry : entries)
        kept.append(keptEntryOf(entry));
    return removeEntries(kept);
}

QStringList EmptyTrash() {
    return removeEntries(listTrash(listWithRecords).entries);
}

QStringList ExpireTrash(const QDateTime& now, int maxAgeDays) {
    try {
        return ExpireTrashIn(nativeTrashFolder(), now, maxAgeDays);
    } catch (const Failure& failure) {
        return {failure.text()};
    }
}

QStringList ExpireTrashIn(const QString& folder, const QDateTime& now, int maxAgeDays) {
    const QFileInfo info(folder);
    if (info.isSymLink() || info.isJunction())
        return {};
    const QDateTime oldest = now.addDays(-maxAgeDays);
    QList<KeptEntry> expired;
    for (const KeptEntry& entry : listWithRecords(folder).entries) {
        if (isExpirable(entry) && entry.kept < oldest)
            expired.append(entry);
    }
    return removeEntriesIn(folder, expired);
}
