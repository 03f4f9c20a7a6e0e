#include "store/undogroupremoval.h"

#include "platform/failure.h"
#include "platform/movefile.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "store/grouplisting.h"
#include "store/indexfiles.h"
#include "store/keptfiles.h"
#include "store/paths.h"
#include "store/restorenotes.h"
#include "store/state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Moves a file of the group other than a note's body back from the trash under its own name,
// never over a file of that name.
void restoreFile(const QString& group, const RemovedFiles::File& file) {
    const QString trash = keptFolder({QStringLiteral(" trash")}, false);
    moveFileWithoutReplacing(QDir::toNativeSeparators(QDir(trash).filePath(file.entry)),
                             nativePath(groupFolderPath(group) + QLatin1Char('\\') + file.name));
    QFile::remove(QDir(trash).filePath(recordName(file.entry)));
}

// The trash entries of the notes' bodies, in the order of the group's index; told names each
// note whose entry was emptied from the trash since.
QList<TrashEntry> entriesOf(const RemovedGroup& removed, const QString& group, QStringList& told) {
    const QDir trash(keptFolder({QStringLiteral(" trash")}, false));
    QList<TrashEntry> entries;
    for (const RemovedFiles::Note& note : removed.files.notes) {
        if (note.entry.isEmpty())
            continue;
        if (!QFileInfo::exists(trash.filePath(note.entry))) {
            told.append(QStringLiteral("The note \"%1\" of \"%2\" does not come back: it was "
                                       "emptied from the trash since.")
                            .arg(note.title, removed.name));
            continue;
        }
        TrashEntry entry;
        entry.name = note.entry;
        entry.group = group;
        entry.id = note.id;
        entry.title = note.title;
        entries.append(entry);
    }
    return entries;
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
    const QList<TrashEntry> entries = entriesOf(removed, listed.name, outcome.told);
    const RestoreOutcome restored = restoreNotes(entries, listed.name, progress);
    qsizetype newIds = 0;
    for (const RestoreOutcome::Restored& note : restored.restored) {
        outcome.ids.append(note.id);
        newIds += note.newId ? 1 : 0;
    }
    if (newIds > 0)
        outcome.told.append(QStringLiteral("%1 of the notes have new ids: theirs were taken in "
                                           "\"%2\".")
                                .arg(newIds)
                                .arg(listed.name));
    outcome.told.append(restored.stayed);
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
