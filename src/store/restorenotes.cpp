#include "store/restorenotes.h"

#include "platform/failure.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "store/groupagain.h"
#include "store/indexfiles.h"
#include "store/noteids.h"
#include "store/paths.h"
#include "store/rowplaces.h"
#include "store/trashedtext.h"

#include <QMap>

#include <optional>

namespace {
// How often an entry is tried again when another program changes an index under its write.
const int kTries = 10;
const qint64 kTitleBytes = 4096;

struct GroupRows {
    NArray rows;
    FileStamp stamp;
};

// A record read whole names where the note was; one that is damaged, or that names a place no
// note can have (another computer's hand may have written it), names nothing.
bool namesItsPlace(const TrashEntry& entry) {
    return entry.fault.isEmpty() && isPortableFolderName(entry.group);
}

class Restore {
public:
    explicit Restore(QString fallbackGroup) : m_fallbackGroup(std::move(fallbackGroup)) {
        m_groups = ReadGroupsIndex(&m_groupsStamp);
    }

    // Restores the entry at the end of its group's index, or near place when it is one.
    void entry(const TrashEntry& entry, std::optional<qsizetype> place = std::nullopt) {
        try {
            const QString group = namesItsPlace(entry) ? listedAs(entry.group) : m_fallbackGroup;
            const QString title = entry.fault.isEmpty() ? entry.title : lostTitle(entry);
            for (int attempt = 1;; ++attempt) {
                try {
                    restoreInto(entry, group, title, place);
                    return;
                } catch (const FileChanged&) {
                    m_rows.remove(group);
                    if (attempt == kTries)
                        throw;
                }
            }
        } catch (const Failure& failure) {
            m_outcome.stayed.append(failure.text());
        }
    }

    RestoreOutcome outcome() const { return m_outcome; }

private:
    static QString lostTitle(const TrashEntry& entry) {
        const QString title = titleFromText(trashedTextStart(entry, kTitleBytes));
        return title.isEmpty() ? QStringLiteral("Restored note") : title;
    }

    void restoreInto(const TrashEntry& entry, const QString& group, const QString& title,
                     std::optional<qsizetype> place) {
        const bool madeAgain = listGroupAgain(group, m_groups, m_groupsStamp);
        GroupRows& target = rowsOf(group);
        const bool ownIdFree = idIsFree(target.rows, group, entry.id);
        const QString id = ownIdFree ? entry.id : NextNoteId(target.rows, group);
        RestoreFromTrash(entry, group, id, [&] {
            NArray rows = target.rows;
            if (place && ownIdFree)
                rows = withRowAt(rows, placeFor(rows, id, *place), id, title);
            else
                rows.append(id, title);
            target.stamp = WriteNotesIndex(group, rows, &target.stamp);
            target.rows = rows;
        });
        m_outcome.restored.append({group, id, !ownIdFree, madeAgain, title});
    }

    // The listed group whose folder the name is, spelt as listed: on a file system that ignores
    // letter case "work" is the folder of "Work", and a second group of that folder would show
    // the same notes twice.
    QString listedAs(const QString& group) const {
        if (m_groups.contains(group))
            return group;
        const QString key = folderKey(group);
        for (const QString& listed : m_groups) {
            if (folderKey(listed) == key)
                return listed;
        }
        return group;
    }

    GroupRows& rowsOf(const QString& group) {
        auto found = m_rows.find(group);
        if (found == m_rows.end()) {
            GroupRows read;
            read.rows = ReadNotesIndex(group, &read.stamp);
            found = m_rows.insert(group, read);
        }
        return *found;
    }

    QString m_fallbackGroup;
    GArray m_groups;
    FileStamp m_groupsStamp;
    QMap<QString, GroupRows> m_rows;
    RestoreOutcome m_outcome;
};
} // namespace

RestoreOutcome restoreNotes(const QList<TrashEntry>& entries, const QString& fallbackGroup,
                            CommandProgress& progress) {
    return restoreNotesAt(entries, {}, fallbackGroup, progress);
}

RestoreOutcome restoreNotesAt(const QList<TrashEntry>& entries, const QList<int>& places,
                              const QString& fallbackGroup, CommandProgress& progress) {
    Restore restore(fallbackGroup);
    progress.stage(QStringLiteral("Restoring notes"), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        restore.entry(entries[i],
                      i < places.size() ? std::optional<qsizetype>(places[i]) : std::nullopt);
        progress.tick();
    }
    return restore.outcome();
}
