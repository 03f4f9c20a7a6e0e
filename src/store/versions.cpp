#include "store/versions.h"

#include "platform/contentdigest.h"
#include "platform/failure.h"
#include "platform/filestamp.h"
#include "platform/movefile.h"
#include "platform/newfile.h"
#include "platform/plainfile.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "platform/textcodec.h"
#include "store/keptfiles.h"
#include "store/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>

#include <algorithm>

namespace {
const QString kKind = QStringLiteral("Quillory version 1");
const QStringList kRequired{QStringLiteral("kept"), QStringLiteral("title"),
                            QStringLiteral("digest")};

KeptListing listingOf(const QString& folder) {
    return listKeptEntries(folder, kKind, kRequired);
}

QString digestText(quint64 digest) {
    return QString::number(digest, 16).rightJustified(16, QLatin1Char('0'));
}

// The entry that keeps the text of that digest already; empty when none does.
QString entryKeeping(const KeptListing& listing, const QString& digest) {
    for (const KeptEntry& entry : listing.entries) {
        if (entry.hasFile && entry.fault.isEmpty() &&
            entry.fields.value(QStringLiteral("digest")) == digest)
            return entry.name;
    }
    return {};
}

// A second name given to the body or taken from it, and a rename of it, change its status time
// and nothing else: the stamp follows where the body is still the file the stamp was taken of.
void followOwnChange(const QString& body, const FileStamp& before, FileStamp& stamp) {
    const FileStamp now = fileStamp(body);
    if (now.exists && now.device == before.device && now.fileNumber == before.fileNumber &&
        now.size == before.size && now.modified == before.modified) {
        stamp = before;
        stamp.changed = now.changed;
    }
}

QByteArray versionRecord(const QString& title, const QString& digest, const QDateTime& now) {
    return recordBytes(kKind, {{QStringLiteral("kept"), recordTime(now)},
                               {QStringLiteral("title"), title},
                               {QStringLiteral("digest"), digest},
                               {QStringLiteral("computer"), QSysInfo::machineHostName()}});
}

// Gives the body its second name among the versions, beside its record, both names left for
// the caller's one sync of the folder; see SaveKeepingVersion.
KeptVersion keepVersion(const QString& folder, const QString& body, const QString& entry,
                        const QString& title, const QString& digest, const QDateTime& now,
                        FileStamp* stamp) {
    const QString record = QDir(folder).filePath(recordName(entry));
    const QString kept = QDir(folder).filePath(entry);
    writeNewFile(record, versionRecord(title, digest, now), NewFileSync::Now);
    KeptVersion how = KeptVersion::Linked;
    try {
        if (stamp && !isUnchanged(body, *stamp))
            throw FileChanged(body);
        if (!linkFileWithoutReplacing(body, kept)) {
            moveFileWithoutReplacing(body, kept);
            how = KeptVersion::MovedAway;
        }
    } catch (const Failure&) {
        QFile::remove(record);
        throw;
    }
    if (stamp && how == KeptVersion::MovedAway)
        *stamp = FileStamp{};
    else if (stamp)
        followOwnChange(body, *stamp, *stamp);
    return how;
}

// Takes back a version whose save failed, or whose names could not be made durable: the body that
// moved comes back, a second name goes.
void undoVersion(const QString& folder, const QString& body, const QString& entry, KeptVersion how,
                 const FileStamp& before, FileStamp* stamp) {
    const QString kept = QDir(folder).filePath(entry);
    try {
        if (how == KeptVersion::MovedAway)
            moveFileWithoutReplacing(kept, body);
        else
            QFile::remove(kept);
    } catch (const Failure&) {
        return; // the text stays among the versions, with its record
    }
    if (stamp)
        followOwnChange(body, before, *stamp);
    QFile::remove(QDir(folder).filePath(recordName(entry)));
}
} // namespace

QString versionsFolder() {
    return notesFolder() + QStringLiteral(" versions");
}

QString noteVersionsFolder(const QString& group, const QString& id, bool make) {
    noteBodyPath(group, id);
    return keptFolder({QStringLiteral(" versions"), group, id}, make);
}

KeptVersion SaveKeepingVersion(const QString& group, const QString& id, const QString& title,
                               const std::function<void()>& save, const QDateTime& now,
                               std::optional<quint64> written, FileStamp* stamp, QString* keptIn) {
    const QString folder = noteVersionsFolder(group, id);
    const QString body = nativePath(noteBodyPath(group, id));
    KeptVersion how = KeptVersion::None;
    QString entry;
    const FileStamp before = stamp ? *stamp : FileStamp{};
    if (isPlainFile(QStringLiteral("Cannot keep the text of"), body)) {
        const quint64 replaced = digestOfFile(body);
        const QString digest = digestText(replaced);
        const QString keeping =
            written == replaced ? QString() : entryKeeping(listingOf(folder), digest);
        if (written != replaced && keeping.isEmpty()) {
            noteVersionsFolder(group, id, true);
            entry = newEntryName(now);
            how = keepVersion(folder, body, entry, title, digest, now, stamp);
        }
        if (keptIn)
            *keptIn = how == KeptVersion::None ? keeping : entry;
    }
    try {
        // The record's text is durable already (synced before it took its name), and the
        // record's name comes before the body's second name in the folder: one sync makes both
        // durable, before the save replaces the body. File systems that journal their names
        // (ext4, XFS) never keep the later name of one folder without the earlier; where
        // one did, a power cut would leave a kept text listed with a missing record, never a
        // lost one.
        if (how != KeptVersion::None)
            syncFolder(folder);
        save();
    } catch (...) {
        if (how != KeptVersion::None)
            undoVersion(folder, body, entry, how, before, stamp);
        throw;
    }
    return how;
}

void SetAsideEarlierVersions(const QString& group, const QString& id, const QDateTime& now) {
    const QString folder = noteVersionsFolder(group, id);
    if (!QFileInfo::exists(folder))
        return;
    const QString groupFolder = keptFolder({QStringLiteral(" versions"), group}, false);
    moveFileWithoutReplacing(folder,
                             QDir(groupFolder).filePath(id + QLatin1Char(' ') + newEntryName(now)));
}

bool KeepOtherText(const QString& group, const QString& id, quint64 digest, const QString& title,
                   const QDateTime& now, const std::function<bool(const QString& kept)>& place) {
    const QString folder = noteVersionsFolder(group, id);
    const QString text = digestText(digest);
    if (!entryKeeping(listingOf(folder), text).isEmpty())
        return false;
    noteVersionsFolder(group, id, true);
    const QString entry = newEntryName(now);
    const QString record = QDir(folder).filePath(recordName(entry));
    writeFileSafely(record, versionRecord(title, text, now));
    bool placed = false;
    try {
        placed = place(QDir(folder).filePath(entry));
    } catch (const Failure&) {
        QFile::remove(record);
        throw;
    }
    if (!placed) {
        QFile::remove(record);
        return false;
    }
    try {
        syncFolder(folder);
    } catch (const Failure&) {
        // The text has its name, the file system's to keep now, beside a durable record.
    }
    return true;
}

QList<NoteVersion> ListVersions(const QString& group, const QString& id) {
    const QString folder = noteVersionsFolder(group, id);
    QList<NoteVersion> versions;
    for (const KeptEntry& entry : listingOf(folder).entries) {
        if (!entry.hasFile)
            continue;
        NoteVersion version{entry.name,  entry.kept, {}, QDir(folder).filePath(entry.name),
                            entry.fault, {}};
        if (entry.fault.isEmpty()) {
            version.title = entry.fields.value(QStringLiteral("title"));
            // A sync engine's copy of a record tells the digest of the text it copies, not
            // of the copy's own text, which may differ.
            if (entry.copyOf.isEmpty())
                version.digest = entry.fields.value(QStringLiteral("digest"));
            const QDateTime kept = parseRecordTime(entry.fields.value(QStringLiteral("kept")));
            if (kept.isValid())
                version.kept = kept;
        }
        versions.append(version);
    }
    // Names tell the second alone; the records tell the millisecond of saves within one.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const NoteVersion& a, const NoteVersion& b) { return a.kept > b.kept; });
    // Two computers that merge the same conflict copy each keep its text: it is listed once.
    QSet<QString> seen;
    versions.removeIf([&](const NoteVersion& version) {
        if (version.digest.isEmpty())
            return false;
        const bool again = seen.contains(version.digest);
        seen.insert(version.digest);
        return again;
    });
    return versions;
}

QString ReadVersion(const NoteVersion& version) {
    QByteArray bytes = readWholeFile(version.path, QStringLiteral("read the earlier version"));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QString text = decodeUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QStringList PruneVersions(const QString& group, const QString& id, const VersionBounds& bounds,
                          const QDateTime& now) {
    const QString folder = noteVersionsFolder(group, id);
    const QDateTime oldest = now.addDays(-bounds.maxAgeDays);
    QStringList reasons;
    int kept = 0;
    for (const KeptEntry& entry : listingOf(folder).entries) {
        if (!isExpirable(entry))
            continue;
        const bool counted = entry.hasFile;
        if (counted && kept < bounds.maxCount && entry.kept >= oldest) {
            ++kept;
            continue;
        }
        if (!counted && entry.kept >= oldest)
            continue;
        if (const QString reason = removeKeptEntry(folder, entry); !reason.isEmpty())
            reasons.append(reason);
    }
    return reasons;
}
