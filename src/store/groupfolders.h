#pragma once

#include <QList>
#include <QString>

#include <functional>

// Creates the notes store when its root index is missing or names no group: the notes folder
// (a failure goes unreported) and a root index holding the single group "Default"; then sets
// ActiveGroup to 0.
void CheckDefault();

// Creates the folder of every group in Groups that has none; failures go unreported and a group
// whose name cannot be a folder name is passed over. Finishes first the removals of group
// folders that were cut short.
void EnsureGroupFolders();

// Removes a group folder, its notes' files going into the trash (see TrashNotes): a body under
// its id and the title the group's index gives it, any other file of the folder but the index
// under its own name. Their records are written first, then the folder is renamed aside,
// under a name no group can have, so that a removal cut short never leaves part of a group for
// a new group of the same name to take over; then unlist runs (the caller lets the root index
// go of the group there); then the files move into the trash from the folder set aside, and the
// index and the folder go. A start settles a removal cut short: SettleCutShortDeletes moves
// the files its records name, EnsureGroupFolders removes what is left. Throws a Failure when
// the folder does not exist, is a link or cannot be renamed, or a file's record cannot be
// written, and then nothing has changed; should unlist throw, the folder gets its name back
// and the exception goes on. A file that would not move, and a folder inside, stay in the
// folder set aside. progress, when given, is told the number of files before the first goes
// (removed 0), then after each one. Gives where each file went, for an undo to bring it back.
using RemovalProgress = std::function<void(qsizetype removed, qsizetype total)>;
struct RemovedFiles {
    struct Note {
        QString id;
        QString title;
        QString entry; // its body's entry in the trash; empty when none was kept
    };
    // The rows of the group's index in its order, each id once.
    QList<Note> notes;
    struct File {
        QString name;  // in the group's folder
        QString entry; // in the trash
    };
    // The group's other files that went into the trash.
    QList<File> others;
};
RemovedFiles RemoveGroupFolder(const QString& group, const std::function<void()>& unlist = {},
                               const RemovalProgress& progress = {});
