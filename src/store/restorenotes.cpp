#include "store/restorenotes.h"

#include "platform/failure.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "store/grouplisting.h"
#include "store/indexfiles.h"
#include "store/noteids.h"
#include "store/paths.h"
#include "store/rowplaces.h"
#include "store/trashedtext.h"

#include <QHash>
#include <QMap>

#include <algorithm>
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

    // Restores the entries, each near its place where it has one, else at the end of its
    // group's index: one listing a group.
    void entries(const QList<TrashEntry>& entries, const QList<int>& places,
                 CommandProgress& progress) {
        QStringList order;
        QHash<QString, QList<Returning>> notesOf;
        QHash<QString, QList<const TrashEntry*>> entriesOf;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const TrashEntry& entry = entries[i];
            const QString group = namesItsPlace(entry) ? listedAs(entry.group) : m_fallbackGroup;
            if (!entriesOf.contains(group))
                order.append(group);
            entriesOf[group].append(&entry);
            notesOf[group].append(
                {entry.id, entry.fault.isEmpty() ? entry.title : lostTitle(entry),
                 i < places.size() ? std::optional<qsizetype>(places[i]) : std::nullopt});
        }
        for (const QString& group : std::as_const(order)) {
            restoreGroup(group, entriesOf[group], notesOf[group]);
            for (qsizetype i = 0; i < entriesOf[group].size(); ++i)
                progress.tick();
        }
    }

    RestoreOutcome outcome() const { return m_outcome; }

private:
    static QString lostTitle(const TrashEntry& entry) {
        const QString title = titleFromText(trashedTextStart(entry, kTitleBytes));
        return title.isEmpty() ? QStringLiteral("Restored note") : title;
    }

    void restoreGroup(const QString& group, const QList<const TrashEntry*>& entries,
                      const QList<Returning>& notes) {
        try {
            const bool madeAgain = listGroupAgain(group, m_groups, m_groupsStamp);
            for (int attempt = 1;; ++attempt) {
                try {
                    restoreInto(group, entries, notes, madeAgain);
                    return;
                } catch (const FileChanged&) {
                    m_rows.remove(group);
                    if (attempt == kTries)
                        throw;
                }
            }
        } catch (const Failure& failure) {
            for (qsizetype i = 0; i < entries.size(); ++i)
                m_outcome.stayed.append(failure.text());
        }
    }

    // Chooses each note's id, under which its body comes back, then lists those that came back
    // by one write of the group's index.
    void restoreInto(const QString& group, const QList<const TrashEntry*>& entries,
                     QList<Returning> notes, bool madeAgain) {
        GroupRows& target = rowsOf(group);
        NArray planning = target.rows;
        GroupIds ids(planning, group);
        quint64 largest = largestNoteId(planning);
        QList<EntryToRestore> restoring;
        for (qsizetype i = 0; i < notes.size(); ++i) {
            Returning& note = notes[i];
            note.newId = !ids.isFree(note.id);
            if (note.newId)
                note.id = NextNoteId(planning, group, largest);
            ids.take(note.id);
            planning.append(note.id, note.title);
            largest = std::max(largest, note.id.toULongLong());
            restoring.append({*entries[i], note.id});
        }
        const QStringList stayed =
            RestoreAllFromTrash(group, restoring, [&](const QList<bool>& back) {
                QList<Returning> listed;
                for (qsizetype i = 0; i < notes.size(); ++i) {
                    if (back[i])
                        listed.append(notes[i]);
                }
                const NArray rows = withNotesBack(target.rows, listed);
                target.stamp = WriteNotesIndex(group, rows, &target.stamp);
                target.rows = rows;
            });
        for (qsizetype i = 0; i < notes.size(); ++i) {
            if (stayed[i].isEmpty())
                m_outcome.restored.append(
                    {group, notes[i].id, notes[i].newId, madeAgain, notes[i].title});
            else
                m_outcome.stayed.append(stayed[i]);
        }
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
    restore.entries(entries, places, progress);
    return restore.outcome();
}
