#include "store/trash.h"

#include "platform/failure.h"
#include "platform/movefile.h"
#include "platform/newfile.h"
#include "platform/plainfile.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "store/carriedversions.h"
#include "store/indexfiles.h"
#include "store/keptfiles.h"
#include "store/paths.h"
#include "store/workrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {
const QString kKind = QStringLiteral("Quillory trash 1");
// The most records of one delete that are synced one by one.
constexpr qsizetype kSyncedEach = 4;
const QStringList kRequired{QStringLiteral("group"), QStringLiteral("id"), QStringLiteral("title"),
                            QStringLiteral("deleted")};

// The record of a delete or a restore at work (see workrecord.h): its first line the name of the
// group's folder set aside, or empty, then one line an entry, the entry's name alone (its body
// goes where its record says) or followed by the group and the id it is restored to, each
// after a backslash, which no group's name holds.
const QString kTrashing = QStringLiteral(" trashing");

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

WorkRecord writeTrashingRecord(const QString& setAside, const QList<Pending>& pending,
                               RecordSync sync) {
    QStringList lines{setAside};
    for (const Pending& note : pending)
        lines.append(note.entry);
    return writeWorkRecord(kTrashing, lines, sync);
}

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
    entry.copyOf = kept.copyOf;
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

// The entries that hold a body, as listed. A sync engine's copy of a deleted note's body whose
// record has no copy is told of by the note's record: another computer's text of that note.
TrashListing trashListingOf(const QString& folder, const KeptListing& kept) {
    TrashListing listing;
    listing.foreign = kept.foreign;
    listing.entries.reserve(kept.entries.size());
    // Made for the first such copy only: a trash of 100,000 notes has none.
    std::optional<QHash<QString, const KeptEntry*>> withRecords;
    const auto copiedRecord = [&](const KeptEntry& entry) -> const KeptEntry* {
        if (entry.hasRecord || entry.copyOf.isEmpty())
            return nullptr;
        if (!withRecords) {
            withRecords.emplace();
            for (const KeptEntry& other : kept.entries) {
                if (other.hasRecord)
                    withRecords->insert(other.name, &other);
            }
        }
        return withRecords->value(entry.copyOf);
    };
    for (const KeptEntry& entry : kept.entries) {
        if (!entry.hasFile)
            continue;
        listing.entries.append(trashEntryOf(folder, entry));
        TrashEntry& listed = listing.entries.back();
        const KeptEntry* copied = copiedRecord(entry);
        if (copied)
            listed.record = recordName(copied->name);
        takeRecord(listed, copied ? *copied : entry);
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

// One entry of a trashing record's lines: its name, and the group and id it is restored to
// where it is a restore's.
struct TrashingLine {
    explicit TrashingLine(const QString& line) {
        const QStringList parts = line.split(QLatin1Char('\\'));
        entry = parts.value(0);
        if (parts.size() == 3) {
            group = parts[1];
            id = parts[2];
        }
    }
    QString entry;
    QString group;
    QString id;
};

// The ids each group lists, read once a group; none for a group whose index does not read,
// whose bodies then stay where they are.
class ListedIds {
public:
    // None where the group's index does not read.
    std::optional<bool> lists(const QString& group, const QString& id) {
        auto found = m_ids.find(group);
        if (found == m_ids.end())
            found = m_ids.insert(group, read(group));
        if (!found->has_value())
            return std::nullopt;
        return (*found)->contains(id);
    }

private:
    static std::optional<QSet<QString>> read(const QString& group) {
        QSet<QString> ids;
        try {
            ForEachNoteRow(group, [&](const QString& id, const QString&) { ids.insert(id); });
        } catch (const Failure&) {
            return std::nullopt;
        }
        return ids;
    }

    QHash<QString, std::optional<QSet<QString>>> m_ids;
};

// Whether name (in the notes folder) is a folder set aside by a group's removal that is still
// there.
bool isFolderSetAside(const QString& name) {
    return !name.isEmpty() && QFileInfo(nativePath(notesFolder() + name)).isDir();
}

// Moves into the trash the body of an entry of a delete or a restore cut short: one that is
// not in the trash but in its group, under its id, which that group's index does not list, or
// in the folder set aside that its record names. False while that cannot be told (the group's
// index does not read); throws a Failure when the body will not move.
bool settleEntry(const QString& folder, const TrashingLine& line, KeptRecordReader& records,
                 ListedIds& listed) {
    if (!entryTime(line.entry) || QFileInfo::exists(fileIn(folder, line.entry)))
        return true;
    KeptEntry entry;
    entry.name = line.entry;
    entry.hasRecord = true;
    records.read(entry);
    if (!entry.fault.isEmpty())
        return true; // nothing tells where its body is
    const QString from = entry.fields.value(QStringLiteral("from"));
    if (!from.isEmpty() && line.group.isEmpty()) {
        // The group's folder was set aside and unlisted: whatever of it is there goes.
        const QString body = nativePath(notesFolder() + from);
        if (isAsideFile(from) && isPlainFile(QStringLiteral("Cannot delete file"), body))
            moveFileWithoutReplacing(body, fileIn(folder, entry.name));
        return true;
    }
    const QString group =
        line.group.isEmpty() ? entry.fields.value(QStringLiteral("group")) : line.group;
    const QString id = line.group.isEmpty() ? entry.fields.value(QStringLiteral("id")) : line.id;
    const QString body = nativePath(noteBodyPath(group, id));
    if (!isPlainFile(QStringLiteral("Cannot delete file"), body))
        return true;
    const std::optional<bool> isListed = listed.lists(group, id);
    if (isListed == false)
        moveFileWithoutReplacing(body, fileIn(folder, entry.name));
    return isListed.has_value();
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
                body = nativePath(notes[i].file.isEmpty()
                                      ? noteBodyPath(group, notes[i].id)
                                      : groupFolderPath(group) + QLatin1Char('\\') + name);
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
    // Written before the index lets go of any note, and removed once every body has moved: what
    // tells the next start that this delete was cut short, and not a restore on another
    // computer that has not all arrived yet.
    WorkRecord trashing;
    const auto forgetRecords = [&] {
        removeWorkRecord(trashing);
        for (const Pending& note : std::as_const(pending))
            QFile::remove(fileIn(folder, recordName(note.entry)));
    };
    try {
        if (!pending.isEmpty())
            trashing = writeTrashingRecord(steps.setAside, pending,
                                           syncEach ? RecordSync::Now : RecordSync::Later);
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
    bool leftAside = false;
    for (const Pending& note : std::as_const(pending)) {
        try {
            trashBodyWithVersions(group, notes[note.note].id, note.body, folder, note.entry,
                                  steps.setAside.isEmpty() ? StayingVersions::KeepTheNote
                                                           : StayingVersions::StayBehind);
            outcomes[note.note].outcome = TrashedBody::Outcome::Trashed;
            outcomes[note.note].entry = note.entry;
        } catch (const Failure& failure) {
            // A file of a folder set aside keeps its record, which the next start tries again:
            // its group no longer lists it.
            if (steps.setAside.isEmpty())
                QFile::remove(fileIn(folder, recordName(note.entry)));
            else
                leftAside = true;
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
    if (leftAside)
        trashing.lock.release(); // the next start tries again what stayed
    else
        removeWorkRecord(trashing);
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
    ListedIds listed;
    settleWorkRecords(kTrashing, [&](const QStringList& lines) {
        bool settled = true;
        for (const QString& line : lines.mid(1)) {
            try {
                settled = settleEntry(folder, TrashingLine(line), records, listed) && settled;
            } catch (const Failure& failure) {
                reasons.append(failure.text());
                settled = false;
            }
        }
        // A removal's folder set aside stays the record's until EnsureGroupFolders finishes it.
        return settled && !isFolderSetAside(lines.value(0));
    });
    return reasons;
}

void SettleCutShortRemovals(const std::function<bool(const QString& aside)>& finish) {
    // A delete's or a restore's record is SettleCutShortDeletes' to settle and remove.
    settleWorkRecords(kTrashing, [&](const QStringList& lines) {
        const QString aside = lines.value(0);
        return isFolderSetAside(aside) && finish(aside);
    });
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
    KeptEntry kept;
    m_records.readFrom(entry.record.isEmpty() ? recordName(entry.name) : entry.record, kept);
    takeRecord(entry, kept);
}

QString RestoreFromTrash(const TrashEntry& entry, const QString& group, const QString& id,
                         const std::function<void()>& list) {
    const QStringList stayed = RestoreAllFromTrash(group, {{entry, id}}, [&](const QList<bool>&) {
        if (list)
            list();
    });
    if (!stayed.first().isEmpty())
        throw Failure(stayed.first());
    return nativePath(noteBodyPath(group, id));
}

QStringList RestoreAllFromTrash(const QString& group, const QList<EntryToRestore>& entries,
                                const std::function<void(const QList<bool>& back)>& list) {
    const QString folder = nativeTrashFolder();
    QStringList stayed;
    QList<bool> back;
    // Each note's versions come back ahead of its body, and go back should its body not follow
    // or the listing fail.
    std::vector<std::unique_ptr<VersionsOutOfTrash>> versions;
    // Tells the next start, should a kill come before the listing, where each body went.
    QStringList lines{QString()};
    for (const EntryToRestore& restoring : entries)
        lines.append(restoring.entry.name + QLatin1Char('\\') + group + QLatin1Char('\\') +
                     restoring.id);
    WorkRecord restoring = writeWorkRecord(kTrashing, lines, RecordSync::Later);
    for (const EntryToRestore& entry : entries) {
        try {
            const QString body = fileIn(folder, entry.entry.name);
            if (!isPlainFile(QStringLiteral("Cannot restore file"), body))
                fail(QStringLiteral("Cannot restore file"), body,
                     QStringLiteral("It is no longer in the trash"));
            auto carried =
                std::make_unique<VersionsOutOfTrash>(folder, entry.entry.name, group, entry.id);
            moveFileWithoutReplacing(body, nativePath(noteBodyPath(group, entry.id)));
            versions.push_back(std::move(carried));
            stayed.append(QString());
            back.append(true);
        } catch (const Failure& failure) {
            stayed.append(failure.text());
            back.append(false);
        }
    }
    if (!back.contains(true)) {
        removeWorkRecord(restoring);
        return stayed;
    }
    try {
        list(back);
    } catch (...) {
        bool allBack = true;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            try {
                if (back[i])
                    moveFileWithoutReplacing(nativePath(noteBodyPath(group, entries[i].id)),
                                             fileIn(folder, entries[i].entry.name));
            } catch (const Failure&) {
                // Then the body stays in its group, unlisted, where the next start takes it
                // back by the record of the restore.
                allBack = false;
            }
        }
        if (allBack)
            removeWorkRecord(restoring);
        throw;
    }
    // Should a record stay (a kill, a file another program holds), it is a record without its
    // body, which the trash passes over and expires in its time.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (back[i])
            QFile::remove(fileIn(folder, recordName(entries[i].entry.name)));
    }
    removeWorkRecord(restoring);
    return stayed;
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
