#include "store/groupfolders.h"

#include "platform/failure.h"
#include "platform/heldlock.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "platform/replacefile.h"
#include "store/indexfiles.h"
#include "store/paths.h"
#include "store/state.h"
#include "store/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// A group folder being removed is first renamed to this prefix and a random number: no group
// can have such a name, so no group takes over a folder whose removal was cut short.
const QString kRemovalPrefix = QStringLiteral(" removing ");

bool isLink(const QFileInfo& info) {
    return info.isSymLink() || info.isJunction();
}

// The index and the files its writing leaves beside it: temporary files, the old index set
// aside during a replacement.
bool isIndexFile(const QString& name) {
    return name == QLatin1String("Index.txt") || name.startsWith(QLatin1String("Index.txt."));
}

// Removes what the program itself keeps in a group folder set aside, once its notes' files are
// in the trash: the index (whose rows the trash's records keep), its temporary and set-aside
// copies and links (which hold nothing of their own); then the folder, once empty. Whatever
// else is left there (a file that would not move into the trash, a folder) stays, and keeps
// the folder: nothing a user wrote leaves the store but through the trash.
void removeWhatIsLeft(const QString& aside) {
    const QFileInfoList entries = QDir(aside).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (isLink(entry) || (entry.isFile() && isIndexFile(entry.fileName())))
            QFile::remove(entry.absoluteFilePath());
    }
    QDir().rmdir(aside);
}

// The files of a group's folder (native) that go into the trash when the group goes: every
// plain file but the index and its temporaries, a note's body under its id and the title that
// titles (by id) gives it, any other file (a conflict copy, another program's) under its name.
QList<NoteToTrash> filesToTrash(const QString& folder, const QHash<QString, QString>& titles) {
    QList<NoteToTrash> files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (isIndexFile(name))
            continue;
        if (isNoteId(name))
            files.append({name, titles.value(name), {}});
        else
            files.append({{}, name, name});
    }
    return files;
}

void addTitle(QHash<QString, QString>& titles, const QString& id, const QString& title) {
    if (!titles.contains(id))
        titles.insert(id, title);
}

// The files a removal cut short left in its folder set aside that no record names (the start
// has moved those): into the trash without a group, which nothing tells, titled from the
// index left there.
void trashWhatIsLeft(const QFileInfo& aside) {
    QHash<QString, QString> titles;
    try {
        const NArray rows = readNoteRows(aside.absoluteFilePath() + QStringLiteral("/Index.txt"));
        for (qsizetype row = 0; row < rows.size(); ++row)
            addTitle(titles, rows.id(row).toString(), rows.title(row).toString());
    } catch (const Failure&) {
        // Then the bodies go untitled.
    }
    try {
        TrashNotes({}, filesToTrash(aside.absoluteFilePath(), titles),
                   QDateTime::currentDateTimeUtc(), {{}, aside.fileName(), {}});
    } catch (const Failure&) {
        // The trash cannot take them now: they stay aside, tried again at the next start.
    }
}

// The removed files with the trash entries TrashNotes gave them, in the order of files.
RemovedFiles withEntries(RemovedFiles removed, const QList<NoteToTrash>& files,
                         const QList<TrashedBody>& trashed) {
    QHash<QString, QString> entryOfId;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (trashed[i].outcome != TrashedBody::Outcome::Trashed)
            continue;
        if (files[i].file.isEmpty())
            entryOfId.insert(files[i].id, trashed[i].entry);
        else
            removed.others.append({files[i].file, trashed[i].entry});
    }
    for (RemovedFiles::Note& note : removed.notes)
        note.entry = entryOfId.value(note.id);
    return removed;
}

QString asideName() {
    return kRemovalPrefix +
           QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
}

// Finishes a removal cut short, once the start has moved the files its records name into the
// trash (SettleCutShortDeletes), and gives whether its folder is gone; one that a running
// program holds is not cut short, and it may yet put the folder back.
bool finishGroupRemoval(const QString& asideAs) {
    const QFileInfo aside(nativePath(notesFolder() + asideAs));
    if (isLink(aside))
        return true; // nothing of the program's is there
    const std::optional<HeldLock> lock = HeldLock::tryAt(aside.absoluteFilePath());
    if (!lock)
        return false;
    trashWhatIsLeft(aside);
    removeWhatIsLeft(aside.absoluteFilePath());
    return !QFileInfo::exists(aside.absoluteFilePath());
}

// Whether a folder set aside holds nothing but what the program itself keeps there (see
// removeWhatIsLeft): a removal cut short after its notes' files went into the trash.
bool holdsOnlyIndexFiles(const QString& aside) {
    const QFileInfoList entries = QDir(aside).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return std::all_of(entries.cbegin(), entries.cend(), [](const QFileInfo& entry) {
        return isLink(entry) || (entry.isFile() && isIndexFile(entry.fileName()));
    });
}

// Finishes the removals this computer cut short, as their records tell. A folder set aside that
// no record names is another computer's removal in passage through a sync engine, and stays
// unless nothing but the program's own index files is left in it.
void finishGroupRemovals() {
    SettleCutShortRemovals(finishGroupRemoval);
    const QFileInfoList entries =
        QDir(nativePath(notesFolder()))
            .entryInfoList({kRemovalPrefix + QLatin1Char('*')},
                           QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (isLink(entry))
            continue;
        const std::optional<HeldLock> lock = HeldLock::tryAt(entry.absoluteFilePath());
        if (lock && holdsOnlyIndexFiles(entry.absoluteFilePath()))
            removeWhatIsLeft(entry.absoluteFilePath());
    }
}

// Throws a Failure unless the group's folder exists as a folder (a link is refused by the
// path itself).
void checkGroupFolder(const QString& group) {
    const QString folder = nativePath(groupFolderPath(group));
    const QFileInfo info(folder);
    if (!info.isDir())
        fail(QStringLiteral("Cannot remove folder"), folder,
             info.exists() ? QStringLiteral("It is not a folder")
                           : QStringLiteral("No such folder"));
}

bool namesAGroup(const QFileInfo& rootIndex) {
    return !rootIndex.isFile() || !ReadGroupsIndex().isEmpty();
}
} // namespace

void CheckDefault() {
    // A root index that a replacement has set aside is still there.
    const QFileInfo rootIndex(settledPath(nativePath(rootIndexPath())));
    if (rootIndex.exists() && namesAGroup(rootIndex))
        return;
    QDir().mkpath(nativePath(notesFolder()));
    WriteGroupsIndex({QStringLiteral("Default")});
    ActiveGroup = 0;
}

void EnsureGroupFolders() {
    finishGroupRemovals();
    for (const QString& group : std::as_const(Groups)) {
        if (!isPortableFolderName(group))
            continue;
        const QString folder = nativePath(notesFolder() + group);
        const QFileInfo info(folder);
        if (!info.exists() && !isLink(info))
            QDir().mkpath(folder);
    }
}

RemovedFiles RemoveGroupFolder(const QString& group, const std::function<void()>& unlist,
                               const RemovalProgress& progress) {
    checkGroupFolder(group);
    const QString folder = nativePath(groupFolderPath(group));
    const QString asideAs = asideName();
    const QString aside = nativePath(notesFolder() + asideAs);
    QHash<QString, QString> titles;
    RemovedFiles removed;
    ForEachNoteRow(group, [&](const QString& id, const QString& title) {
        if (titles.contains(id))
            return;
        titles.insert(id, title);
        removed.notes.append({id, title, {}});
    });
    const QList<NoteToTrash> files = filesToTrash(folder, titles);
    // Held until the folder is gone: locked before it is set aside, so that no other program
    // finds it there unlocked.
    const std::optional<HeldLock> lock = HeldLock::tryAt(folder);
    qsizetype moved = 0;
    // Once every file's record is durable: a file the trash cannot take keeps its group.
    const auto setAside = [&](const QList<TrashedBody>& mayGo) {
        for (const TrashedBody& file : mayGo) {
            if (file.outcome == TrashedBody::Outcome::Stayed)
                throw Failure(file.reason);
        }
        errno = 0;
        if (!QDir().rename(folder, aside))
            fail(QStringLiteral("Cannot remove folder"), folder,
                 QString::fromLocal8Bit(std::strerror(errno)));
        if (unlist) {
            try {
                unlist();
            } catch (...) {
                QDir().rename(aside, folder);
                throw;
            }
        }
        if (progress)
            progress(moved, files.size());
    };
    const QList<TrashedBody> trashed = TrashNotes(group, files, QDateTime::currentDateTimeUtc(),
                                                  {setAside, asideAs, [&] {
                                                       if (progress)
                                                           progress(++moved, files.size());
                                                   }});
    removeWhatIsLeft(aside);
    return withEntries(removed, files, trashed);
}
