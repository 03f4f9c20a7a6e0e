#include "store/undogroupremoval.h"

#include "platform/failure.h"
#include "platform/movefile.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "store/grouplisting.h"
#include "store/indexfiles.h"
#include "store/keptfiles.h"
#include "store/noteids.h"
#include "store/paths.h"
#include "store/state.h"
#include "store/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {
ReversalOutcome undoRemoval(const RemovedGroup& removed, CommandProgress& progress);

bool sameRows(const NArray& a, const NArray& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype row = 0; row < a.size(); ++row) {
        if (a.id(row) != b.id(row) || a.title(row) != b.title(row))
            return false;
    }
    return true;
}

// How often the notes are listed again while another program changes the index under the write.
const int kTries = 10;

QString inTrash(const QString& entry) {
    return QDir::toNativeSeparators(
        QDir(keptFolder({QStringLiteral(" trash")}, false)).filePath(entry));
}

// Forgets an entry whose file has left the trash. Should the record stay (a kill, a file another
// program holds), it is a record without its file, which the trash passes over.
void forgetRecord(const QString& entry) {
    QFile::remove(inTrash(recordName(entry)));
}

// Moves a file of the group other than a note's body back from the trash under its own name,
// never over a file of that name.
void restoreFile(const QString& group, const RemovedFiles::File& file) {
    moveFileWithoutReplacing(inTrash(file.entry),
                             nativePath(groupFolderPath(group) + QLatin1Char('\\') + file.name));
    forgetRecord(file.entry);
}

struct BroughtBack {
    QStringList ids;
    qsizetype newIds = 0;
    QStringList told;
};

// One try of bringBack on the group's index as it is now: the bodies (and their versions) move
// back into the group and are listed by one write (RestoreAllFromTrash); should the write fail,
// they go back into the trash.
BroughtBack bringBackOnce(const RemovedGroup& removed, const QString& group,
                          CommandProgress& progress) {
    FileStamp stamp;
    NArray rows = ReadNotesIndex(group, &stamp);
    QSet<QString> listed;
    for (qsizetype row = 0; row < rows.size(); ++row)
        listed.insert(rows.id(row).toString());
    BroughtBack back;
    QList<EntryToRestore> restoring;
    QStringList titles;
    NArray planning = rows; // with the ids chosen so far
    quint64 largest = largestNoteId(planning);
    progress.stage(QStringLiteral("Restoring notes"), removed.files.notes.size());
    for (const RemovedFiles::Note& note : removed.files.notes) {
        progress.tick();
        if (note.entry.isEmpty())
            continue;
        if (!QFileInfo::exists(inTrash(note.entry))) {
            back.told.append(QStringLiteral("The note \"%1\" of \"%2\" does not come back: it "
                                            "was emptied from the trash since.")
                                 .arg(note.title, removed.name));
            continue;
        }
        const bool ownIdFree = !listed.contains(note.id) &&
                               !QFileInfo::exists(nativePath(noteBodyPath(group, note.id)));
        const QString id = ownIdFree ? note.id : NextNoteId(planning, group, largest);
        listed.insert(id);
        planning.append(id, note.title);
        largest = std::max(largest, id.toULongLong());
        TrashEntry entry;
        entry.name = note.entry;
        restoring.append({entry, id});
        titles.append(note.title);
        back.newIds += ownIdFree ? 0 : 1;
    }
    const QStringList stayed =
        RestoreAllFromTrash(group, restoring, [&](const QList<bool>& cameBack) {
            for (qsizetype i = 0; i < restoring.size(); ++i) {
                if (cameBack[i])
                    rows.append(restoring[i].id, titles[i]);
            }
            WriteNotesIndex(group, rows, &stamp);
        });
    for (qsizetype i = 0; i < restoring.size(); ++i) {
        if (stayed[i].isEmpty())
            back.ids.append(restoring[i].id);
        else
            back.told.append(stayed[i]);
    }
    return back;
}

// Brings the notes' bodies back from the trash into the group in their order, under their ids
// where the group has no row and no file of that id, else under its next id, and lists them by
// one write of its index (not one a note, which would cost a second for a thousand notes). A
// kill before the write leaves the bodies unlisted in the group beside the records that name
// them, which the next start moves back into the trash; the records go once the notes are
// listed.
BroughtBack bringBack(const RemovedGroup& removed, const QString& group,
                      CommandProgress& progress) {
    for (int attempt = 1;; ++attempt) {
        try {
            return bringBackOnce(removed, group, progress);
        } catch (const FileChanged&) {
            if (attempt == kTries)
                throw;
        }
    }
}

// Removes the group again, as the undo left it (its rows left); otherwise tells why not.
ReversalOutcome redoRemoval(const QString& group, const NArray& left, CommandProgress& progress) {
    reloadGroupsKeepingActive();
    ReversalOutcome outcome;
    const bool sharesFolder = std::any_of(Groups.cbegin(), Groups.cend(), [&](const QString& g) {
        return g != group && folderKey(g) == folderKey(group);
    });
    if (!Groups.contains(group) || sharesFolder || !sameRows(ReadNotesIndex(group), left)) {
        outcome.told.append(QStringLiteral("The group \"%1\" was not removed again: it was "
                                           "changed since its removal was undone.")
                                .arg(group));
        return outcome;
    }
    const RemovedGroup removed = removeGroup(group, progress);
    if (!Groups.isEmpty())
        outcome.group = ActiveGroupName();
    outcome.inverse = [removed](CommandProgress& again) { return undoRemoval(removed, again); };
    return outcome;
}

ReversalOutcome undoRemoval(const RemovedGroup& removed, CommandProgress& progress) {
    const ListedGroup listed = listGroupAt(removed.name, removed.place);
    ReversalOutcome outcome;
    outcome.group = listed.name;
    if (listed.joined)
        outcome.told.append(QStringLiteral("A group \"%1\" had been made again since \"%2\" was "
                                           "removed: its notes were added to it.")
                                .arg(listed.name, removed.name));
    const BroughtBack back = [&] {
        try {
            return bringBack(removed, listed.name, progress);
        } catch (...) {
            if (!listed.joined)
                unlistMadeGroup(listed.name);
            throw;
        }
    }();
    outcome.ids = back.ids;
    if (back.newIds > 0)
        outcome.told.append(QStringLiteral("%1 of the notes have new ids: theirs were taken in "
                                           "\"%2\".")
                                .arg(back.newIds)
                                .arg(listed.name));
    outcome.told.append(back.told);
    for (const RemovedFiles::File& file : removed.files.others) {
        try {
            restoreFile(listed.name, file);
        } catch (const Failure& failure) {
            outcome.told.append(failure.text());
        }
    }
    reloadGroupsKeepingActive();
    const NArray left = ReadNotesIndex(listed.name);
    outcome.inverse = [group = listed.name, left](CommandProgress& again) {
        return redoRemoval(group, left, again);
    };
    return outcome;
}
} // namespace

Reversal groupRemovalReversal(const RemovedGroup& removed) {
    return {QStringLiteral("Remove Group"),
            [removed](CommandProgress& progress) { return undoRemoval(removed, progress); }};
}
